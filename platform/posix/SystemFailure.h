// How the Linux backend words a failure of the kernel: the system's own message for errno.
// The one place that does; depends on base and the C library only.
#pragma once

#include <langinfo.h>

#include <cstring>

#include "base/Failure.h"
#include "base/Text.h"
#include "platform/posix/LocaleText.h"

namespace tarvane::posix {

// strerror's text (the C library words every number, unknown ones as well) in the locale's
// language, read in the locale's character set, or texts::kSystemErrorPrefix and the number should
// it give none.
inline Text systemMessage(int error) {
    const char* message = std::strerror(error);
    if (message == nullptr || *message == '\0') {
        return Text(texts::kSystemErrorPrefix) + decimal(error);
    }
    return textFromLocale(message, nl_langinfo(CODESET));
}

[[noreturn]] inline void throwSystemFailure(int error) {
    throw Failure(systemMessage(error));
}

}  // namespace tarvane::posix
