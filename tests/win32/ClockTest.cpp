// The Win32 clock under Wine: both readings are the local date and time of their call, in the
// user's short date and long time formats.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/Clock.h"

namespace tarvane {
namespace {

Text decimalText(unsigned value) {
    const std::string digits = std::to_string(value);
    return Text(digits.begin(), digits.end());
}

TEST(Win32Clock, GivesTodaysShortDateAndTheLongTimeWithSeconds) {
    win32::Clock clock;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const Text date = clock.shortDate();
    const Text time = clock.longTime();

    ASSERT_FALSE(date.empty());
    ASSERT_FALSE(time.empty());
    // Without the terminator the system writes after the text.
    EXPECT_EQ(date.find(u'\0'), Text::npos);
    EXPECT_EQ(time.find(u'\0'), Text::npos);
    EXPECT_NE(date.find(decimalText(now.wYear % 100)), Text::npos) << "not today's date";
    EXPECT_EQ(date.find(u':'), Text::npos) << "the date holds a time";
    // The long time shows hours, minutes and seconds.
    EXPECT_EQ(std::count(time.begin(), time.end(), u':'), 2) << "the time has no seconds";
}

TEST(Win32Clock, EachReadingIsTakenAtItsCall) {
    win32::Clock clock;
    const Text first = clock.longTime();
    Sleep(1100);
    EXPECT_NE(clock.longTime(), first) << "a reading kept an earlier time";
}

}  // namespace
}  // namespace tarvane
