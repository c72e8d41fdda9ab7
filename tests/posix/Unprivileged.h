// A run without root's privileges for the Linux tests: a call that permissions must refuse, made
// in a child process as an unprivileged user, and how it ended. Depends on base/Failure and the
// system's messages (platform/posix/SystemFailure) only.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/Failure.h"
#include "platform/posix/SystemFailure.h"

namespace tarvane::posix {

// Permissions do not bind root, so a call that must meet them runs in a forked child that has
// dropped to the unprivileged user 65534 (when the tests run as root). Returns how it ended:
// 0 refused with the system's "permission denied", 1 not refused, 2 refused with another
// message, 3 the user could not be taken, -1 the child could not be run.
template <class Call>
int refusalAsUnprivileged(Call&& call) {
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        try {
            call();
            ::_exit(1);
        } catch (const Failure& failure) {
            ::_exit(failure.description() == systemMessage(EACCES) ? 0 : 2);
        }
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace tarvane::posix
