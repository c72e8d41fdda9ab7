// The one way the Linux backend words a failure of the kernel: the C library's own message for
// the error number, also for a number it does not know.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/SystemFailure.h"

namespace tarvane::posix {
namespace {

TEST(SystemFailure, CarriesTheSystemsOwnMessageForEveryNumber) {
    for (int error : {ENOENT, EEXIST, EACCES, EISDIR, ENAMETOOLONG, 123456}) {
        SCOPED_TRACE(error);
        const Text expected = textFromUtf8(std::strerror(error));
        EXPECT_EQ(systemMessage(error), expected);
        EXPECT_FALSE(expected.empty());
        try {
            throwSystemFailure(error);
            ADD_FAILURE() << "no failure thrown";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), expected);
        }
    }
    // A number the library does not know is still told apart by its digits.
    EXPECT_NE(systemMessage(123456).find(u"123456"), Text::npos);
}

}  // namespace
}  // namespace tarvane::posix
