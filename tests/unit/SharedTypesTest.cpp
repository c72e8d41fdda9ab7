// The checked 16-bit arithmetic and the decimal form of numbers in status texts.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/Checked16.h"
#include "base/Failure.h"
#include "base/Text.h"

namespace tarvane {
namespace {

TEST(Checked16, AcceptsEveryValueInRangeAndRefusesTheFirstBeyond) {
    EXPECT_EQ(toInt16(32767), 32767);
    EXPECT_EQ(toInt16(-32768), -32768);
    EXPECT_THROW(toInt16(32768), Failure);
    EXPECT_THROW(toInt16(-32769), Failure);
    EXPECT_EQ(add16(32766, 1), 32767);
    EXPECT_EQ(sub16(0, 1), -1);
    EXPECT_EQ(sub16(-32767, 1), -32768);
}

TEST(Checked16, OverflowIsAFailureWithItsDescription) {
    try {
        add16(32767, 1);
        FAIL() << "32767 + 1 must overflow";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(), u"溢出");
    }
    EXPECT_THROW(sub16(-32768, 1), Failure);
}

TEST(Decimal, WritesPlainDigitsWithAMinusSignWhenNegative) {
    const struct {
        long long value;
        const char16_t* text;
    } cases[] = {
        {0, u"0"},
        {12, u"12"},
        {-1, u"-1"},
        {32767, u"32767"},
        {-32768, u"-32768"},
        {1000000, u"1000000"},
        {LLONG_MIN, u"-9223372036854775808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decimal(c.value), c.text) << c.value;
    }
}

// Stray bytes of a name are kept as U+DC80 + byte; texts made otherwise (by the replacement) write
// only when their bytes read back as the same text, so that no text names another file.
TEST(Utf8, ATextWritesOnlyAsBytesThatReadBackAsIt) {
    const std::string stray = "\xC3x\xA9";  // not UTF-8: both bytes stand alone
    const Text read = textFromUtf8(stray);
    ASSERT_EQ(read, (Text{0xDCC3, u'x', 0xDCA9}));
    EXPECT_EQ(utf8FromText(read), stray);
    EXPECT_EQ(utf8FromText(read + u".bak"), stray + ".bak");

    // The same two stray bytes side by side spell "é": written, they would name the file "é".
    EXPECT_THROW(utf8FromText(Text{0xDCC3, 0xDCA9}), Failure);
    EXPECT_THROW(utf8FromText(Text{0xDCE4, 0xDCB8, 0xDC80}), Failure);  // U+4E00
    // A stray byte beside a valid sequence stays stray.
    EXPECT_EQ(utf8FromText(Text{0xDCC3, u'\u00E9'}), "\xC3\xC3\xA9");
    EXPECT_EQ(utf8FromText(Text{0xDCC3, u'x'}), "\xC3x");
    EXPECT_THROW(utf8FromText(Text{0xD800}), Failure);
}

}  // namespace
}  // namespace tarvane
