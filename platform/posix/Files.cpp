// The folder listing over opendir/readdir/fstatat. Every kernel error that is not "no such
// folder" becomes a Failure carrying the system's own message.
#include "platform/posix/Files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/Failure.h"
#include "base/InPlace.h"
#include "platform/posix/KernelPath.h"
#include "platform/posix/Rename.h"
#include "platform/posix/SystemFailure.h"

namespace tarvane::posix {

Directory& Directory::operator=(Directory&& other) noexcept {
    if (this != &other) {
        close();
        m_stream = other.m_stream;
        other.m_stream = nullptr;
    }
    return *this;
}

void Directory::close() noexcept {
    if (m_stream != nullptr) {
        ::closedir(m_stream);
        m_stream = nullptr;
    }
}

Text Files::startListing(TextView folder, unsigned selection) {
    // The old listing goes first, so that a start that fails holds nothing.
    m_directory.close();
    m_listed.reset();
    const std::string path = kernelPath(folder);
    DIR* stream = ::opendir(path.c_str());
    if (stream == nullptr) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return Text();  // a missing folder, or a text naming a file: no names, no failure
        }
        throwSystemFailure(error);
    }
    m_directory = Directory(stream);
    // The folder the stream reads, as the kernel tells it: the one a later run must find.
    try {
        m_listed = folderIdentityOf(::dirfd(stream));
    } catch (...) {
        m_directory.close();
        throw;
    }
    m_selection = selection;
    return advance();
}

Text Files::nextName() {
    if (!m_directory) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    return advance();
}

std::unique_ptr<tarvane::HeldFolder> Files::holdFolder(TextView folder,
                                                       const FolderIdentity& identity) {
    auto held = std::make_unique<HeldFolder>(folder);
    requireListedFolder(held->identity(), identity);
    return held;
}

void Files::endListing() {
    m_directory.close();
}

Text Files::advance() {
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(m_directory.get());
        if (entry == nullptr) {
            const int error = errno;
            m_directory.close();
            if (error != 0) {
                throwSystemFailure(error);
            }
            return Text();
        }
        if (!isDotOrDotDot(entry->d_name) && admits(*entry)) {
            return textFromUtf8(entry->d_name);
        }
    }
}

bool Files::admits(const dirent& entry) const {
    unsigned flags = entry.d_name[0] == '.' ? attributes::kHidden : 0;
    // Telling a link to a folder costs a look-up; a selection that takes folders needs no answer.
    if ((m_selection & attributes::kDirectory) == 0 && isFolder(entry)) {
        flags |= attributes::kDirectory;
    }
    return attributes::admits(flags, m_selection);
}

bool Files::isFolder(const dirent& entry) const {
    if (entry.d_type == DT_DIR) {
        return true;
    }
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
        return false;
    }
    // Following the link: a link to a folder is skipped like the folder, a broken link is listed
    // like a file.
    struct stat status;
    return ::fstatat(::dirfd(m_directory.get()), entry.d_name, &status, 0) == 0 &&
           S_ISDIR(status.st_mode);
}

}  // namespace tarvane::posix
