// The rules that keep a rename in its folder and the Windows name rule: which pairs of paths and
// which names pass, on either file system's separators.
#include <gtest/gtest.h>

#include "base/Failure.h"
#include "base/InPlace.h"

namespace tarvane {
namespace {

std::string shown(TextView text) {
    std::string out;
    for (char16_t unit : text) {
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return out;
}

TEST(InPlace, AcceptsOnlyANewNameInThePlainOldPathsFolder) {
    const struct {
        Text from, to;
        TextView separators;
        bool accepted;
    } cases[] = {
        {u"C:\\D\\a.txt", u"C:\\D\\a.txt.bak", kWindowsSeparators, true},
        {u"C:/D/a.txt", u"C:/D/a.txt.bak", kWindowsSeparators, true},
        {u"\\\\server\\share\\a", u"\\\\server\\share\\b", kWindowsSeparators, true},
        {u"a", u"a.bak", kWindowsSeparators, true},
        {u"C:\\D\\a.txt", u"C:\\E\\a.txt", kWindowsSeparators, false},
        {u"C:\\D\\a.txt", u"C:\\D\\sub\\a.txt", kWindowsSeparators, false},
        {u"C:\\D\\..\\outside.txt", u"C:\\D\\..\\outside.txt.bak", kWindowsSeparators, false},
        {u"C:\\D\\.\\..\\o", u"C:\\D\\.\\..\\o.bak", kWindowsSeparators, false},
        {u"C:\\D\\sub\\..\\..\\o", u"C:\\D\\sub\\..\\..\\o.bak", kWindowsSeparators, false},
        {u"C:\\D\\\\a", u"C:\\D\\\\a.bak", kWindowsSeparators, false},
        {u"C:\\D\\a", u"C:\\D\\..", kWindowsSeparators, false},
        {u"C:\\D\\a", u"C:\\D\\", kWindowsSeparators, false},
        {u"/home/u/..\\..\\etc\\passwd", u"/home/u/..\\..\\etc\\passwd.bak", kPosixSeparators,
         true},
        {u"/home/u/a", u"/home/u/a.\\..\\b", kPosixSeparators, true},
        {u"/home/u/a", u"/home/u/a./../b", kPosixSeparators, false},
        {u"/home/u/../etc/passwd", u"/home/u/../etc/passwd.bak", kPosixSeparators, false},
        {u"/", u"/a", kPosixSeparators, false},
        {Text(u"/d/a\0b", 6), Text(u"/d/a\0b.bak", 10), kPosixSeparators, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shown(c.from) + " -> " + shown(c.to));
        if (c.accepted) {
            EXPECT_EQ(checkInPlace(c.from, c.to, c.separators), splitPath(c.to, c.separators).name);
        } else {
            EXPECT_THROW(checkInPlace(c.from, c.to, c.separators), Failure);
        }
    }
}

TEST(InPlace, AWindowsNameIsStorableOnlyWhenWindowsKeepsItAsWritten) {
    const struct {
        Text name;
        bool device, storable;
    } cases[] = {
        {u"a.txt", false, true},
        {u" leading blank", false, true},
        {u"照片.jpg", false, true},
        {u"photos.", false, false},
        {u"a ", false, false},
        {u"a:b", false, false},
        {u"a\\b", false, false},
        {u"a\x1f", false, false},
        {u"CON", true, false},
        {u"con.txt", true, false},
        {u"Nul .tar.gz", true, false},
        {u"COM1", true, false},
        {u"lpt9.log", true, false},
        // Windows reads the Latin-1 superscript digits as digits of a port's number.
        {u"COM\u00b9", true, false},
        {u"lpt\u00b2.txt", true, false},
        {u"LPT\u00b3", true, false},
        {u"COM0", false, true},
        {u"COM10", false, true},
        {u"CONSOLE", false, true},
        {u"COM\u2074", false, true},
        {Text(255, u'a'), false, true},
        {Text(256, u'a'), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shown(c.name));
        EXPECT_EQ(isDeviceName(c.name), c.device);
        EXPECT_EQ(isStorableWindowsName(c.name), c.storable);
    }
}

}  // namespace
}  // namespace tarvane
