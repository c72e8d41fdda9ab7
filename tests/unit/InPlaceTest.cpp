// The rules that keep a rename in its folder and the Windows name rules: which pairs of paths and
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

TEST(InPlace, AnEntryMustBeTheListedFolderTextAndOnePlainName) {
    const struct {
        Text entry, folder;
        TextView separators;
        const char16_t* name;  // nullptr: refused
    } cases[] = {
        {u"C:\\D\\a.txt", u"C:\\D\\", kWindowsSeparators, u"a.txt"},
        // The folder text is the system's to resolve: empty parts, "." and ".." in it are fine.
        {u"C:/Data/\\a.txt", u"C:/Data/\\", kWindowsSeparators, u"a.txt"},
        {u"C:\\Data\\\\a", u"C:\\Data\\\\", kWindowsSeparators, u"a"},
        {u"..\\photos\\p.jpg", u"..\\photos\\", kWindowsSeparators, u"p.jpg"},
        {u".\\a", u".\\", kWindowsSeparators, u"a"},
        {u"C:\\D\\sub\\..\\a", u"C:\\D\\sub\\..\\", kWindowsSeparators, u"a"},
        {u"\\a", u"\\", kWindowsSeparators, u"a"},
        {u"/tmp//Data/a", u"/tmp//Data/", kPosixSeparators, u"a"},
        {u"sub/../a", u"sub/../", kPosixSeparators, u"a"},
        // On Linux "\" is a character of names like any other.
        {u"/home/u/..\\..\\etc\\passwd", u"/home/u/", kPosixSeparators, u"..\\..\\etc\\passwd"},
        // The name part keeps every refusal: a separator (a sub-folder, a replacement that
        // made one), "." or "..", empty, a NUL, another folder's text.
        {u"C:\\D\\sub\\s.txt", u"C:\\D\\", kWindowsSeparators, nullptr},
        {u"C:\\D\\sub/s.txt", u"C:\\D\\", kWindowsSeparators, nullptr},
        {u"/d/sub/s.txt", u"/d/", kPosixSeparators, nullptr},
        {u"C:\\D\\..", u"C:\\D\\", kWindowsSeparators, nullptr},
        {u"/d/.", u"/d/", kPosixSeparators, nullptr},
        {u"/d/", u"/d/", kPosixSeparators, nullptr},
        {u"C:\\E\\a.txt", u"C:\\D\\", kWindowsSeparators, nullptr},
        {u"C:\\Da.txt", u"C:\\D\\", kWindowsSeparators, nullptr},
        {u"c:\\d\\a.txt", u"C:\\D\\", kWindowsSeparators, nullptr},
        {Text(u"/d/a\0b", 6), u"/d/", kPosixSeparators, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shown(c.entry) + " in " + shown(c.folder));
        if (c.name != nullptr) {
            EXPECT_EQ(nameInFolder(c.entry, c.folder, c.separators), TextView(c.name));
        } else {
            EXPECT_THROW(nameInFolder(c.entry, c.folder, c.separators), Failure);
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

TEST(InPlace, AWindowsNameIsLiteralWhenItHoldsNoUnitThePathSyntaxReads) {
    const struct {
        Text name;
        bool literal;
    } cases[] = {
        {u"a.txt", true},
        {u"照片 (1).jpg", true},
        {u"...", true},
        // What only the path rules would change is a name a file can hold as written.
        {u"photos.", true},
        {u"a ", true},
        {u"con", true},
        {u"COM1.txt", true},
        {Text(256, u'a'), true},
        {u"a b", true},
        {u"a\x7f", true},
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"a\\b", false},
        {u"a/b", false},
        {u"a:b", false},
        {u"a*b", false},
        {u"a?b", false},
        {u"a\"b", false},
        {u"a<b", false},
        {u"a>b", false},
        {u"a|b", false},
        {u"\tb", false},
        {u"a\x1f", false},
        {u"a\x01"
         u"b",
         false},
        {Text(u"a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shown(c.name));
        EXPECT_EQ(isLiteralWindowsName(c.name), c.literal);
        // A name Windows stores as written is one it reads as written first.
        if (!c.literal) {
            EXPECT_FALSE(isStorableWindowsName(c.name));
        }
    }
}

}  // namespace
}  // namespace tarvane
