// The Linux file rename over renameat2(RENAME_NOREPLACE), or link + unlink where the file
// system refuses that flag. Never rename(2): it replaces an existing file without a word.
#include "platform/posix/Rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Failure.h"

namespace tarvane::posix {

namespace {

[[noreturn]] void throwSystemFailure(int error) {
    throw Failure(textFromUtf8(std::strerror(error)));
}

// A path text split at its last separator ("\" or "/": both reach the kernel as "/"); the folder
// part keeps that separator, so a bare name (no separator) has the empty folder part.
struct PathParts {
    TextView folder;
    TextView name;
};

PathParts splitPath(TextView path) {
    const std::size_t last = path.find_last_of(u"\\/");
    if (last == TextView::npos) {
        return {TextView(), path};
    }
    return {path.substr(0, last + 1), path.substr(last + 1)};
}

bool isEntryName(TextView name) {
    return !name.empty() && name != u"." && name != u"..";
}

// The kernel's bytes for a path text, with "\" as "/". A text of ASCII alone is its own UTF-8
// and is copied directly: the rename runs once per file of a folder, and the general encoder
// costs more than the rest of the checks. Otherwise "\" is mapped on the encoded bytes, which
// is exact: 0x5C never occurs inside a multi-byte sequence nor as a stray byte (0x80 and above).
std::string kernelBytes(TextView path) {
    std::string bytes(path.size(), '\0');
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] >= 0x80) {
            bytes = utf8FromText(path);
            break;
        }
        bytes[i] = static_cast<char>(path[i]);
    }
    for (char& byte : bytes) {
        if (byte == '\\') {
            byte = '/';
        }
    }
    return bytes;
}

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
    // A NUL would end the path early for the kernel, which would then name another entry.
    if (from.find(u'\0') != TextView::npos || to.find(u'\0') != TextView::npos) {
        throw Failure(kBadFileName);
    }
    // Compared as text, not resolved: "..", "." or a doubled separator in the new path would
    // let typed input reach another folder, so any difference from the old folder is refused.
    const PathParts oldParts = splitPath(from);
    const PathParts newParts = splitPath(to);
    if (oldParts.folder != newParts.folder || !isEntryName(oldParts.name) ||
        !isEntryName(newParts.name)) {
        throw Failure(kBadFileName);
    }
    const std::string oldBytes = kernelBytes(from);
    const std::string newBytes = kernelBytes(to);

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
