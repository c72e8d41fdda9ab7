// The one way the Windows backend words a failure of the system: FormatMessageW's own text
// without its line break, or the fixed prefix and the number where the system has no text.
#include <gtest/gtest.h>

#include "platform/win32/Wide.h"

namespace tarvane::win32 {
namespace {

TEST(SystemFailure, CarriesTheSystemsTextWithoutItsLineBreak) {
    for (DWORD error : {ERROR_FILE_NOT_FOUND, ERROR_ALREADY_EXISTS, ERROR_ACCESS_DENIED}) {
        SCOPED_TRACE(error);
        wchar_t buffer[512] = {};
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, buffer, 512, nullptr);
        ASSERT_GT(length, 0u);
        Text expected = textOf(buffer, length);
        while (!expected.empty() &&
               (expected.back() == u'\r' || expected.back() == u'\n' || expected.back() == u' ')) {
            expected.pop_back();
        }
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(systemMessage(error), expected);
        try {
            throwSystemFailure(error);
            ADD_FAILURE() << "no failure thrown";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), expected);
        }
    }
}

TEST(SystemFailure, ANumberWithoutTextIsNamedByTheFixedPrefix) {
    // No message table of the system holds this number.
    constexpr DWORD kUnknown = 0x2FFFFFFF;
    EXPECT_EQ(systemMessage(kUnknown), Text(texts::kSystemErrorPrefix) + decimal(kUnknown));
}

}  // namespace
}  // namespace tarvane::win32
