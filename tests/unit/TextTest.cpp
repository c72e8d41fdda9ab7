// Tests of the exact UTF-8 round trip that names take between the kernel and the program's text.
// Pure conversions: no file system, no window.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "base/Text.h"

namespace tarvane {
namespace {

using namespace std::string_literals;

// A code unit that stands for one stray byte.
constexpr char16_t escaped(unsigned char byte) {
    return static_cast<char16_t>(0xDC00 + byte);
}

struct ByteCase {
    const char* what;
    std::string bytes;
    Text text;
};

TEST(Utf8, DecodesValidSequencesAndEscapesEveryOtherByteAlone) {
    const std::vector<ByteCase> cases = {
        {"empty", "", u""},
        {"ascii with inner NUL", "a\0b"s, u"a\0b"s},
        {"two-byte", "caf\xC3\xA9", u"caf\u00E9"},
        {"three-byte CJK", "\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587"},
        {"four-byte as a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"highest scalar", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"Latin-1 byte", "caf\xE9.txt", Text(u"caf") + escaped(0xE9) + u".txt"},
        {"lone continuation", "\x80", Text(1, escaped(0x80))},
        {"bytes never used", "\xFE\xFF", Text{escaped(0xFE), escaped(0xFF)}},
        {"overlong slash", "\xC0\xAF", Text{escaped(0xC0), escaped(0xAF)}},
        {"overlong three-byte", "\xE0\x80\xAF", Text{escaped(0xE0), escaped(0x80), escaped(0xAF)}},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF",
         Text{escaped(0xF0), escaped(0x8F), escaped(0xBF), escaped(0xBF)}},
        {"encoded high surrogate", "\xED\xA0\x80",
         Text{escaped(0xED), escaped(0xA0), escaped(0x80)}},
        {"encoded escape code unit", "\xED\xB3\xA9",
         Text{escaped(0xED), escaped(0xB3), escaped(0xA9)}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80",
         Text{escaped(0xF4), escaped(0x90), escaped(0x80), escaped(0x80)}},
        {"truncated at the end", "a\xE4\xB8", Text{u'a', escaped(0xE4), escaped(0xB8)}},
        {"truncated before ASCII", "\xE4\xB8z", Text{escaped(0xE4), escaped(0xB8), u'z'}},
        {"lead byte then a new lead", "\xC3\xE4\xB8\xAD", Text{escaped(0xC3), u'\u4E2D'}},
    };
    for (const ByteCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Text text = textFromUtf8(c.bytes);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(utf8FromText(text), c.bytes);
    }
}

TEST(Utf8, FailsForSurrogatesThatStandForNoByte) {
    const std::vector<Text> cases = {
        Text(1, u'\xD800'),          // high surrogate at the end
        Text{u'\xDBFF', u'a'},       // high surrogate before a non-surrogate
        Text{u'\xD800', u'\xD800'},  // two high surrogates
        Text(1, u'\xDC00'),          // low surrogate below the stray-byte range
        Text(1, u'\xDC7F'),          // the last one below it
        Text(1, u'\xDD00'),          // low surrogate above it
        Text{u'\xDE00', u'\xD83D'},  // a pair in the wrong order
    };
    for (const Text& text : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(text.begin(), text.end())));
        try {
            utf8FromText(text);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), texts::kBadFileName);
        }
    }
}

// Bytes drawn mostly from the values that start, continue or break multi-byte sequences, so that
// valid and broken sequences of every length turn up next to each other.
std::string randomBytes(std::mt19937& random) {
    static constexpr unsigned char kInteresting[] = {
        0x00, 0x2F, 0x41, 0x5C, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
        0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF};
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<std::size_t> interesting(0, std::size(kInteresting) - 1);
    std::string bytes(static_cast<std::size_t>(length(random)), '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(pick(random) == 0 ? anyByte(random)
                                                   : kInteresting[interesting(random)]);
    }
    return bytes;
}

// True when every surrogate in the text is either half of a well-formed pair or a stray byte's
// escape: the only forms utf8FromText can write back.
bool onlyWritableSurrogates(const Text& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                return false;
            }
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF && (unit < 0xDC80 || unit > 0xDCFF)) {
            return false;
        }
    }
    return true;
}

TEST(Utf8, AnyByteStringComesBackExactly) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 200000; ++round) {
        const std::string bytes = randomBytes(random);
        const Text text = textFromUtf8(bytes);
        ASSERT_TRUE(onlyWritableSurrogates(text)) << testing::PrintToString(bytes);
        ASSERT_EQ(utf8FromText(text), bytes) << testing::PrintToString(bytes);
    }
}

TEST(Utf8, AnyTextOfScalarValuesComesBackExactly) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(0, 8);
    std::uniform_int_distribution<int> plane(0, 3);
    std::uniform_int_distribution<char32_t> ascii(0, 0x7F), bmp(0x80, 0xFFFF),
        supplementary(0x10000, 0x10FFFF);
    for (int round = 0; round < 100000; ++round) {
        Text text;
        for (int n = length(random); n > 0; --n) {
            const int which = plane(random);
            char32_t cp = which == 0   ? ascii(random)
                          : which == 3 ? supplementary(random)
                                       : bmp(random);
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                cp -= 0x800;  // surrogate code points are no scalar values
            }
            if (cp >= 0x10000) {
                cp -= 0x10000;
                text.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            } else {
                text.push_back(static_cast<char16_t>(cp));
            }
        }
        ASSERT_EQ(textFromUtf8(utf8FromText(text)), text)
            << testing::PrintToString(std::vector<int>(text.begin(), text.end()));
    }
}

TEST(Utf8, ShownTextsKeepWhatCanBeShownAndMarkTheRest) {
    const struct {
        const char* what;
        Text text;
        std::string shown;
    } cases[] = {
        {"empty", u"", ""},
        {"ascii and CJK", u"a/请稍后...", "a/\u8bf7\u7a0d\u540e..."},
        {"a pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"a stray byte's stand-in", Text{u'a', escaped(0xFF), u'b'},
         "a\xEF\xBF\xBD"
         "b"},
        {"a lone high surrogate at the end", Text{u'a', 0xD800}, "a\xEF\xBF\xBD"},
        {"a low surrogate first", Text{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a NUL", u"a\0b"s,
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ForDisplay(c.text), c.shown) << c.what;
    }
}

}  // namespace
}  // namespace tarvane
