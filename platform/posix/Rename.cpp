// The Linux file rename over renameat2(RENAME_NOREPLACE), or link + unlink where the file
// system refuses that flag. Never rename(2): it replaces an existing file without a word.
#include "platform/posix/Rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/Failure.h"
#include "base/InPlace.h"
#include "platform/posix/Files.h"
#include "platform/posix/SystemFailure.h"

namespace tarvane::posix {

namespace {

int renameNoReplace(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// link never replaces an existing entry; the old name goes only once the new one stands, and
// when it cannot go, the new one is taken back so that the file keeps its single old name.
void linkThenUnlink(const char* from, const char* to) {
    if (::linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0) {
        throwSystemFailure(errno);
    }
    if (::unlink(from) != 0) {
        const int error = errno;
        ::unlink(to);
        throwSystemFailure(error);
    }
}

}  // namespace

void renameInPlace(TextView from, TextView to) {
    renameInPlace(from, to, RenameStrategy::kNoReplace);
}

void renameInPlace(TextView from, TextView to, RenameStrategy start) {
    // On Linux a name may hold anything but "/" and NUL, and both are separators or refused here.
    checkInPlace(from, to, kPosixSeparators);
    const std::string oldBytes = kernelPath(from);
    const std::string newBytes = kernelPath(to);

    if (start == RenameStrategy::kNoReplace) {
        if (renameNoReplace(oldBytes.c_str(), newBytes.c_str()) == 0) {
            return;
        }
        const int error = errno;
        // EINVAL: the file system does not know the flag; ENOSYS: a kernel without renameat2.
        // Other errors (EEXIST included) are the answer.
        if (error != EINVAL && error != ENOSYS) {
            throwSystemFailure(error);
        }
    }
    linkThenUnlink(oldBytes.c_str(), newBytes.c_str());
}

}  // namespace tarvane::posix
