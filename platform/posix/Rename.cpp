// The Linux file rename. The old name is looked at in its folder's descriptor, refused when it
// names a directory, and renamed there by renameat2(RENAME_NOREPLACE), or by link and a checked
// unlink where the file system refuses that flag; afterwards the new name must hold the object
// that was looked at. rename(2) is used only onto a private name this file made itself.
#include "platform/posix/Rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/Failure.h"
#include "base/InPlace.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/KernelPath.h"
#include "platform/posix/SystemFailure.h"

namespace tarvane::posix {

namespace {

// Stands for "another process changed the folder between the check of the old name and the
// rename, so that the entry asked for is no longer the one that was checked"; reported with the
// program's own text, since no system message says so.
constexpr int kChangedMeanwhile = EAGAIN;

[[noreturn]] void fail(int error) {
    if (error == kChangedMeanwhile) {
        throw Failure(texts::kChangedWhileRenaming);
    }
    throwSystemFailure(error);
}

// What makes two entries the same object: device, inode, kind and, where the file system keeps
// one, birth time. The kind makes sure that an object taken for the checked file is no
// directory, even should a directory be given the inode number of a file removed in the
// meantime; the birth time tells a file made after the checked one was removed from it when it
// is given the same inode number (ext4 gives a freed number again at once).
struct Identity {
    mode_t kind = 0;
    FileIdentity file;  // device, inode and birth time
    bool operator==(const Identity& other) const {
        return kind == other.kind && sameFile(file, other.file);
    }
};

Identity identityOf(const struct stat& status) {
    return {static_cast<mode_t>(status.st_mode & S_IFMT),
            {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}};
}

Identity identityOf(const struct statx& status) {
    // The device number as st_dev gives it, so that identities taken by fstat compare with these.
    const dev_t device = makedev(status.stx_dev_major, status.stx_dev_minor);
    Identity identity{static_cast<mode_t>(status.stx_mode & S_IFMT),
                      {static_cast<std::uint64_t>(device), status.stx_ino}};
    if ((status.stx_mask & STATX_BTIME) != 0) {
        identity.file.birthSeconds = status.stx_btime.tv_sec;
        identity.file.birthNanoseconds = status.stx_btime.tv_nsec;
    }
    return identity;
}

// What is asked of statx: no more than fstatat gave, and the birth time where the file system
// keeps one; never a wait for another client's changes on a network file system.
constexpr unsigned kIdentityFields = STATX_INO | STATX_TYPE | STATX_BTIME;
constexpr int kNoFollow = AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC;

// What `name` names in `folder` at this moment (a link itself, not its target); nothing when the
// name names nothing that can be looked at.
std::optional<Identity> identityAt(int folder, const char* name) {
    struct statx status;
    if (::statx(folder, name, kNoFollow, kIdentityFields, &status) != 0) {
        return std::nullopt;
    }
    return identityOf(status);
}

// A name for the folder that no other process can know before it appears in it.
std::string privateName() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        bits = static_cast<std::uint64_t>(now.tv_nsec) ^
               (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
               (static_cast<std::uint64_t>(::getpid()) << 44);
    }
    bits ^= ++counter * 0x9E3779B97F4A7C15u;
    char name[32];
    std::snprintf(name, sizeof name, ".tarvane-%016llx", static_cast<unsigned long long>(bits));
    return name;
}

// Takes `name` out of `folder` only while it names `identity`. Returns 0 when it did; otherwise
// the error that kept it (kChangedMeanwhile when the name holds something else by then), with
// every entry kept. Only for a file system without RENAME_NOREPLACE: with it, nothing is unlinked.
int removeWhileItNames(int folder, const std::string& name, Identity identity) {
    if (identityAt(folder, name.c_str()) != identity) {
        return kChangedMeanwhile;
    }
    // An unlink by name removes whatever the name holds when the kernel looks it up, so a check
    // before it leaves a window in which another process's save by rename(2) onto the name is
    // lost. Instead the name is moved, in one step, onto an empty file made here with O_EXCL
    // under a private name, and what arrived there is looked at: ours is unlinked, anything else
    // gets its own name back. rename(2) onto that name replaces only the empty file.
    std::string aside;
    struct stat placeholder;
    for (int attempt = 0;; ++attempt) {
        aside = privateName();
        const Descriptor made(::openat(folder, aside.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0));
        if (made.get() < 0) {
            if (errno == EEXIST && attempt < 3) {
                continue;
            }
            return errno;
        }
        if (::fstat(made.get(), &placeholder) != 0) {
            const int error = errno;
            ::unlinkat(folder, aside.c_str(), 0);
            return error;
        }
        break;
    }
    if (::renameat(folder, name.c_str(), folder, aside.c_str()) != 0) {
        const int error = errno;
        if (identityAt(folder, aside.c_str()) == identityOf(placeholder)) {
            ::unlinkat(folder, aside.c_str(), 0);
        }
        return error == ENOENT ? kChangedMeanwhile : error;
    }
    // The window that remains: an entry another process moves onto the private name after it
    // appeared and before the unlink below would be unlinked in place of ours. Only a process
    // that watches the folder and moves something onto that very name can do so.
    if (identityAt(folder, aside.c_str()) == identity) {
        return ::unlinkat(folder, aside.c_str(), 0) == 0 ? 0 : errno;
    }
    // Not ours: back under its own name by a link, which keeps an entry made there meanwhile;
    // then the entry stays under the private name, where nothing removes it.
    if (::linkat(folder, aside.c_str(), folder, name.c_str(), 0) == 0) {
        ::unlinkat(folder, aside.c_str(), 0);
    }
    return kChangedMeanwhile;
}

// One rename of an old name in a held folder, looked at: what the name names there, not
// followed if it is a link. Everything goes through the folder's descriptor, so that a folder
// moved or replaced meanwhile is not followed.
class CheckedEntry {
  public:
    // Both names must live as long as the entry.
    CheckedEntry(int folder, const std::string& oldName, const std::string& newName)
        : m_folder(folder), m_oldName(oldName), m_newName(newName) {
        struct statx status;
        if (::statx(this->folder(), m_oldName.c_str(), kNoFollow, kIdentityFields, &status) != 0) {
            throwSystemFailure(errno);
        }
        if (S_ISDIR(status.stx_mode)) {
            throwSystemFailure(EISDIR);
        }
        m_identity = identityOf(status);
    }

    const Identity& identity() const noexcept { return m_identity; }

    // False, with nothing changed, where the file system does not know RENAME_NOREPLACE.
    bool renameNoReplace() const {
        if (::renameat2(folder(), m_oldName.c_str(), folder(), m_newName.c_str(),
                        RENAME_NOREPLACE) != 0) {
            const int error = errno;
            // EINVAL: the file system does not know the flag; ENOSYS: a kernel without
            // renameat2. Other errors (EEXIST included) are the answer.
            if (error == EINVAL || error == ENOSYS) {
                return false;
            }
            fail(error);
        }
        // renameat2 looked the old name up again, and renames by name only: what it renamed is
        // checked under the new name. The window that remains: another object that took the
        // old name after the look was renamed, and stands under the new name until it is given
        // its own name back here; should the old name be taken again by then, it stays under
        // the new one. Either way nothing is removed or overwritten.
        if (identityAt(folder(), m_newName.c_str()) != m_identity) {
            ::renameat2(folder(), m_newName.c_str(), folder(), m_oldName.c_str(), RENAME_NOREPLACE);
            fail(kChangedMeanwhile);
        }
        return true;
    }

    // link never replaces an existing entry; the old name goes only while it still names the
    // linked file, and when it cannot go, the new name is taken back while it is still ours,
    // so that the file keeps its single old name.
    void linkThenUnlink(bool throughDescriptor) const {
        // The object itself, held open from here on, so that its inode cannot pass to another
        // file while the names are compared with it.
        const Descriptor object(
            ::openat(folder(), m_oldName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct statx status;
        if (object.get() < 0 ||
            ::statx(object.get(), "", AT_EMPTY_PATH | kNoFollow, kIdentityFields, &status) != 0) {
            throwSystemFailure(errno);
        }
        if (identityOf(status) != m_identity) {
            fail(kChangedMeanwhile);
        }
        bool linked = false;
        if (throughDescriptor) {
            if (::linkat(object.get(), "", folder(), m_newName.c_str(), AT_EMPTY_PATH) == 0) {
                linked = true;
            } else if (errno != ENOENT) {
                throwSystemFailure(errno);
            }
            // ENOENT: a kernel that lets only CAP_DAC_READ_SEARCH link an opened file, or the
            // file has lost its last name; the link by name below finds out which.
        }
        if (!linked) {
            if (::linkat(folder(), m_oldName.c_str(), folder(), m_newName.c_str(), 0) != 0) {
                throwSystemFailure(errno);
            }
            // The old name was looked up again: another object may have taken it.
            const std::optional<Identity> linkedObject = identityAt(folder(), m_newName.c_str());
            if (linkedObject != m_identity) {
                if (linkedObject) {
                    removeWhileItNames(folder(), m_newName, *linkedObject);
                }
                fail(kChangedMeanwhile);
            }
        }
        const int error = removeWhileItNames(folder(), m_oldName, m_identity);
        if (error != 0) {
            removeWhileItNames(folder(), m_newName, m_identity);
            fail(error);
        }
    }

  private:
    int folder() const noexcept { return m_folder; }

    int m_folder;
    const std::string& m_oldName;
    const std::string& m_newName;
    Identity m_identity;
};

// The folder `folder` names now, opened to be held; throws Failure (the system's message) when
// it names no folder. The kernel resolves the text as the listing's opendir did: links followed,
// empty parts, "." and ".." taken as the file system has them, relative to the current folder.
int openHeld(TextView folder) {
    const std::string path = kernelPath(folder);
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throwSystemFailure(errno);
    }
    return fd;
}

}  // namespace

FolderIdentity folderIdentityOf(int folder) {
    struct statx status;
    if (::statx(folder, "", AT_EMPTY_PATH | kNoFollow, kIdentityFields, &status) != 0) {
        throwSystemFailure(errno);
    }
    const FileIdentity object = identityOf(status).file;
    return {object.volume, object.object, object.birthSeconds, object.birthNanoseconds};
}

HeldFolder::HeldFolder(TextView folder, RenameStrategy start)
    : m_folder(openHeld(folder)), m_identity(folderIdentityOf(m_folder.get())), m_start(start) {}

void HeldFolder::rename(TextView name, TextView newName, RenameWitness* witness) {
    // On Linux a name may hold anything but "/" and NUL, and both are refused here.
    if (!isPlainName(name, kPosixSeparators) || !isPlainName(newName, kPosixSeparators)) {
        throw Failure(texts::kBadFileName);
    }
    kernelPathInto(name, m_oldBytes);
    kernelPathInto(newName, m_newBytes);
    const CheckedEntry entry(m_folder.get(), m_oldBytes, m_newBytes);
    if (witness != nullptr) {
        witness->aboutToRename(entry.identity().file);
    }
    if (m_start == RenameStrategy::kNoReplace && entry.renameNoReplace()) {
        return;
    }
    entry.linkThenUnlink(m_start != RenameStrategy::kLinkByName);
}

std::optional<FileIdentity> HeldFolder::identify(TextView name) {
    if (!isPlainName(name, kPosixSeparators)) {
        throw Failure(texts::kBadFileName);
    }
    const std::optional<Identity> found = identityAt(m_folder.get(), kernelPath(name).c_str());
    if (!found) {
        return std::nullopt;
    }
    return found->file;
}

void HeldFolder::flush() {
    // The held descriptor is O_PATH, which fsync refuses: the folder is opened once more
    // through it, as itself, wherever it is now.
    const Descriptor folder(::openat(m_folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        throwSystemFailure(errno);
    }
    // EINVAL and EROFS: a file system that has nothing to write for a folder (a special one,
    // or one mounted read-only, where no rename can have happened).
    if (::fsync(folder.get()) != 0 && errno != EINVAL && errno != EROFS) {
        throwSystemFailure(errno);
    }
}

void renameInPlace(TextView from, TextView to, RenameStrategy start) {
    const PathParts oldParts = splitPath(from, kPosixSeparators);
    const PathParts newParts = splitPath(to, kPosixSeparators);
    if (oldParts.folder != newParts.folder) {
        throw Failure(texts::kBadFileName);
    }
    HeldFolder(oldParts.folder, start).rename(oldParts.name, newParts.name);
}

}  // namespace tarvane::posix
