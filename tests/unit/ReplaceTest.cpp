// The text replacement of the replace operation: every occurrence, exact, non-overlapping, and
// only in the file-name part of an entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Failure.h"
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

// Texts whose find text overlaps itself, where a partial match must fall back to a shorter one
// rather than start again behind it.
TEST(Replace, FindsOccurrencesWhereAPartialMatchFallsBack) {
    const Text longFind = Text(40, u'a') + u'b';  // longer than the table kept on the stack
    const Case cases[] = {
        {"a border inside the find text", u"aaab", u"aab", u"X", u"aX"},
        {"a repeating find text", u"abababab", u"abab", u"X", u"XX"},
        {"a repeating find text, a rest", u"ababa", u"aba", u"X", u"Xba"},
        {"the fallback lands on a match", u"abcabcabd", u"abcabd", u"X", u"abcX"},
        {"a partial match at the end", u"xabca", u"abcab", u"X", u"xabca"},
        {"a long find text found after a near match", Text(60, u'a') + u'b' + Text(3, u'a'),
         longFind, u"X", Text(20, u'a') + u"Xaaa"},
        {"a long find text that never matches", Text(100, u'a'), longFind, u"X", Text(100, u'a')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceAll(c.text, c.find, c.replacement), c.result) << c.what;
    }
}

// Every text of up to 9 units over {a, b} against every find text of up to 4 units: the result
// agrees with the plain left-to-right scan that compares the find text at each position.
TEST(Replace, AgreesWithAPlainScanOnEveryShortText) {
    auto plainScan = [](TextView text, TextView find, TextView replacement) {
        Text result;
        std::size_t i = 0;
        while (i < text.size()) {
            if (!find.empty() && text.substr(i, find.size()) == find) {
                result.append(replacement);
                i += find.size();
            } else {
                result.push_back(text[i++]);
            }
        }
        return result;
    };
    auto allTexts = [](std::size_t maxLength) {
        std::vector<Text> texts{Text()};
        for (std::size_t at = 0; texts[at].size() < maxLength; ++at) {
            texts.push_back(texts[at] + u'a');
            texts.push_back(texts[at] + u'b');
        }
        return texts;
    };
    const std::vector<Text> finds = allTexts(4);
    for (const Text& text : allTexts(9)) {
        for (const Text& find : finds) {
            ASSERT_EQ(replaceAll(text, find, u"<>"), plainScan(text, find, u"<>"))
                << std::string(text.begin(), text.end()) << " / "
                << std::string(find.begin(), find.end());
        }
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

// On Linux only "/" separates; "\\" is a character of names like any other.
TEST(Replace, ActsOnTheFileNameAfterTheLastSlashOnLinux) {
    const Case cases[] = {
        {"the folder part keeps its matches", u"/home/u/aa/aa.jpg", u"a", u"b",
         u"/home/u/aa/bb.jpg"},
        {"a backslash in a name is replaced", u"/home/u/x\\y.txt", u"\\", u"-", u"/home/u/x-y.txt"},
        {"a find text holding a backslash", u"/d/a\\b\\c", u"a\\b", u"X", u"/d/X\\c"},
        {"the whole name after a backslash-only folder part", u"\\a\\a", u"a", u"b", u"\\b\\b"},
        {"a slash in the find text cannot match", u"/d/a/b", u"a/b", u"X", u"/d/a/b"},
        {"the root folder", u"/a.txt", u"a", u"b", u"/b.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceInFileName(c.text, c.find, c.replacement, u'/'), c.result) << c.what;
    }
}

// An entry never grows past the longest path Windows can name, so that no replacement can ask
// for more memory than that: a result of 32,767 units is made, one unit more is a failure.
TEST(Replace, AResultLongerThanTheLongestPathFailsBeforeItIsMade) {
    const Text folder = u"C:\\D\\";
    const Text entry = folder + Text(100, u'a');
    const std::size_t room = kMaxEntryUnits - folder.size();
    const struct {
        const char* what;
        Text find, replacement;
        bool fits;
    } cases[] = {
        {"exactly the longest entry", Text(100, u'a'), Text(room, u'b'), true},
        {"one unit more", Text(100, u'a'), Text(room + 1, u'b'), false},
        // 100 occurrences of a MiB each would ask for 200 MiB.
        {"many long replacements", u"a", Text(1 << 20, u'b'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fits) {
            EXPECT_EQ(replaceInFileName(entry, c.find, c.replacement, u'\\'),
                      folder + c.replacement);
        } else {
            try {
                replaceInFileName(entry, c.find, c.replacement, u'\\');
                ADD_FAILURE() << "no failure";
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.description(), texts::kPathTooLong);
            }
        }
    }
}

}  // namespace
}  // namespace tarvane
