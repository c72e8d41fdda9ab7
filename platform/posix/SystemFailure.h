// How the Linux backend words a failure of the kernel: the system's own message for errno.
// The one place that does; depends on base only.
#pragma once

#include <cstring>

#include "base/Failure.h"
#include "base/Text.h"

namespace tarvane::posix {

// strerror's text (the C library words every number, unknown ones as well), or
// kSystemErrorPrefix and the number should it give none.
inline Text systemMessage(int error) {
    const char* message = std::strerror(error);
    if (message == nullptr || *message == '\0') {
        return Text(kSystemErrorPrefix) + decimal(error);
    }
    return textFromUtf8(message);
}

[[noreturn]] inline void throwSystemFailure(int error) {
    throw Failure(systemMessage(error));
}

}  // namespace tarvane::posix
