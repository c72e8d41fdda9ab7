// The text replacement of the replace operation: every occurrence, exact, non-overlapping, and
// only in the file-name part of an entry.
#include <gtest/gtest.h>

#include "operations/Replace.h"

namespace tarvane {
namespace {

struct Case {
    const char* what;
    Text text, find, replacement, result;
};

TEST(Replace, ReplacesEveryExactOccurrenceLeftToRightWithoutRescanning) {
    const Case cases[] = {
        {"one occurrence", u"a.txt", u"a", u"b", u"b.txt"},
        {"every occurrence", u"abcabc", u"b", u"X", u"aXcaXc"},
        {"non-overlapping, whole", u"aaaa", u"aa", u"b", u"bb"},
        {"non-overlapping, a rest", u"aaa", u"aa", u"b", u"ba"},
        {"inserted text is not scanned again", u"aa", u"a", u"aa", u"aaaa"},
        {"inserted text would form a new match", u"aab", u"ab", u"a", u"aa"},
        {"case counts", u"Aa", u"a", u"b", u"Ab"},
        {"full-width is not half-width", u"a！!", u"!", u"?", u"a！?"},
        {"no occurrence", u"xyz", u"a", u"b", u"xyz"},
        {"the whole text", u"abc", u"abc", u"z", u"z"},
        {"find longer than the text", u"ab", u"abc", u"z", u"ab"},
        {"empty find replaces nothing", u"abc", u"", u"z", u"abc"},
        {"empty replacement removes", u"a-b-c", u"-", u"", u"abc"},
        {"empty text", u"", u"a", u"b", u""},
        {"Chinese text", u"照片一照片二", u"照片", u"图", u"图一图二"},
        {"NUL is a character like any other", Text(u"a\0b", 3), Text(u"\0", 1), u"-", u"a-b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceAll(c.text, c.find, c.replacement), c.result) << c.what;
    }
}

TEST(Replace, ActsOnTheFileNameAndKeepsTheFolderPart) {
    const Case cases[] = {
        {"the folder part keeps its matches", u"C:\\aa\\aa.txt", u"a", u"b", u"C:\\aa\\bb.txt"},
        {"only the last backslash separates", u"C:\\a\\a\\a", u"a", u"b", u"C:\\a\\a\\b"},
        {"a numeric name is a name like any other", u"C:\\D\\12", u"1", u"9", u"C:\\D\\92"},
        {"no backslash: the whole entry", u"aa", u"a", u"b", u"bb"},
        {"an entry ending in a backslash has no name", u"C:\\a\\", u"a", u"b", u"C:\\a\\"},
        {"a match across the separator is none", u"C:\\ab\\cd", u"b\\c", u"-", u"C:\\ab\\cd"},
        {"a backslash in the find text cannot match", u"C:\\x\\y", u"\\", u"/", u"C:\\x\\y"},
        {"the name can be removed", u"C:\\D\\ab", u"ab", u"", u"C:\\D\\"},
        {"a relative entry", u"\\a.txt", u"a", u"b", u"\\b.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceInFileName(c.text, c.find, c.replacement, u'\\'), c.result) << c.what;
    }
}

}  // namespace
}  // namespace tarvane
