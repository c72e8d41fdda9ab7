// The state folder over the kernel's calls. Every error becomes a Failure carrying the system's
// own message.
#include "platform/posix/StateStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Failure.h"
#include "base/InPlace.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/Files.h"
#include "platform/posix/KernelPath.h"
#include "platform/posix/SystemFailure.h"

namespace tarvane::posix {

namespace {

// Makes the entries of `path`, a folder, durable: fsync of the folder.
void syncFolder(const std::string& path) {
    const Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || ::fsync(folder.get()) != 0) {
        throwSystemFailure(errno);
    }
}

// Makes `path` durable in its folder: fsync of the folder that holds it.
void syncParentOf(const std::string& path) {
    // A slash at 0 means the parent is the root, which substr would give as an empty path: "/srv"
    // syncs "/", "/srv/data" syncs "/srv".
    const std::size_t slash = path.find_last_of('/');
    syncFolder(slash == 0 ? "/" : path.substr(0, slash));
}

// Makes `path` and every missing folder above it, each with mode 0700 and durable in its parent.
void makeFolders(const std::string& path) {
    // Starts at 1 so that a leading "/" is not taken for a part of its own. "/home/u/.local" is
    // made as "/home", "/home/u" and "/home/u/.local", the last when no further slash is found.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // Empty only for an empty `path`, which create passes when the state folder is the root.
        if (!part.empty()) {
            if (::mkdir(part.c_str(), 0700) == 0) {
                // Synced before the next level is made, so a folder is durable in its parent
                // before anything is put into it. One that already existed is left as it is, mode
                // included.
                syncParentOf(part);
            } else if (errno != EEXIST) {
                throwSystemFailure(errno);
            }
        }
        if (slash == std::string::npos) {
            return;
        }
    }
}

// One open state file with at most one mapping of it. Changes made by write, by extend or through
// the mapping are sure to outlast a crash only after flush returns; the destructor unmaps without
// flushing. The span map returned ends with this object.
class StateFile final : public tarvane::StateFile {
  public:
    // `folder` is given for a new file, whose name the first flush makes durable there.
    StateFile(int fd, std::optional<std::string> folder) : m_file(fd), m_newIn(std::move(folder)) {}
    ~StateFile() override {
        if (m_map != nullptr) {
            ::munmap(m_map, m_mapBytes);
        }
    }
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;

    std::uint64_t size() override {
        struct stat status;
        if (::fstat(m_file.get(), &status) != 0) {
            throwSystemFailure(errno);
        }
        return static_cast<std::uint64_t>(status.st_size);
    }

    // Returns fewer bytes than asked only when the file ends first; pread may deliver less at a
    // time, so the loop goes on from `done`. Reading at or past the end gives 0.
    std::size_t read(std::uint64_t offset, std::span<std::byte> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(m_file.get(), bytes.data() + done, bytes.size() - done,
                                      static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                throwSystemFailure(errno);
            }
            if (n == 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    void write(std::uint64_t offset, std::span<const std::byte> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(m_file.get(), bytes.data() + done, bytes.size() - done,
                                       static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                // A write of 0 bytes sets no errno and would repeat for ever, so it is reported as
                // a full disk.
                throwSystemFailure(n < 0 ? errno : ENOSPC);
            }
            done += static_cast<std::size_t>(n);
        }
        m_written = true;
    }

    void extend(std::uint64_t bytes) override {
        // Blocks taken now: a store into a page of a hole would need one when the page is
        // first touched, and a full disk would then end the process with SIGBUS.
        if (const int error = ::posix_fallocate(m_file.get(), 0, static_cast<off_t>(bytes));
            error != 0) {
            // posix_fallocate returns its error and leaves errno alone. It never shortens a file:
            // a `bytes` below the present size keeps that size.
            throwSystemFailure(error);
        }
        m_written = true;
    }

    std::span<std::byte> map(std::size_t bytes) override {
        // A second mapping would overwrite the only record of the first, which could then not be
        // unmapped; mmap itself refuses a length of 0.
        if (m_map != nullptr || bytes == 0) {
            throw Failure(texts::kInvalidCallOrArgument);
        }
        // The file must already be `bytes` long, by extend or from before: touching a mapped page
        // wholly past its end raises SIGBUS.
        void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, m_file.get(), 0);
        if (mapped == MAP_FAILED) {
            throwSystemFailure(errno);
        }
        m_map = mapped;
        m_mapBytes = bytes;
        return {static_cast<std::byte*>(mapped), bytes};
    }

    void flush() override {
        // msync writes the pages the mapping dirtied; fsync what write and extend changed,
        // the file's size among it, once after they did.
        if (m_map != nullptr && ::msync(m_map, m_mapBytes, MS_SYNC) != 0) {
            throwSystemFailure(errno);
        }
        if (m_written) {
            if (::fsync(m_file.get()) != 0) {
                throwSystemFailure(errno);
            }
            // Cleared only after fsync succeeded, so a flush that throws leaves it set for the
            // next one. Stores through the mapping do not set it; msync covers those on each
            // flush.
            m_written = false;
        }
        // The name comes last, after the contents it leads to. It is synced once: reset follows a
        // successful sync, and later flushes skip the folder.
        if (m_newIn) {
            syncFolder(*m_newIn);
            m_newIn.reset();
        }
    }

    // The lock belongs to this opening of the file, so a second opening is refused even within the
    // same process. It goes when the descriptor and its duplicates are closed; there is no unlock
    // call.
    bool tryLock() override {
        while (::flock(m_file.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                return false;
            }
            if (errno != EINTR) {
                throwSystemFailure(errno);
            }
        }
        return true;
    }

  private:
    Descriptor m_file;
    // The folder whose entry for this file is not yet durable; empty for a file that was opened,
    // and after the first complete flush.
    std::optional<std::string> m_newIn;
    void* m_map = nullptr;
    std::size_t m_mapBytes = 0;
    bool m_written = false;
};

}  // namespace

std::string userStateFolder() {
    // Only an absolute path counts; the standard of these folders says to ignore others.
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (home != nullptr && home[0] == '/') {
            base = home;
        } else {
            struct passwd entry;
            struct passwd* found = nullptr;
            std::vector<char> buffer(16384);
            // getpwuid_r returns its error without setting errno, and an unknown user is no error
            // at all but a null `found`, so ENOENT stands for each of these cases.
            if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
                found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
                throwSystemFailure(ENOENT);
            }
            // Copied here because pw_dir points into `buffer`, which ends with this block.
            base = found->pw_dir;
        }
        base += "/.local/state";
    }
    // `base` starts with "/" on every way here, so back() has a character to read. HOME "/home/u"
    // gives "/home/u/.local/state/tarvane/"; XDG_STATE_HOME "/data/" gives "/data/tarvane/".
    if (base.back() != '/') {
        base += '/';
    }
    return base + "tarvane/";
}

StateStore::StateStore(std::string folder) : m_folder(std::move(folder)) {
    if (m_folder->empty() || m_folder->back() != '/') {
        *m_folder += '/';
    }
}

const std::string& StateStore::folder() {
    // Looked up once and kept, so later changes of the environment have no effect. When the lookup
    // throws, nothing is kept and the next call tries again.
    if (!m_folder) {
        m_folder = userStateFolder();
    }
    return *m_folder;
}

// The name is checked before it is joined to the folder, so that it cannot lead to another one.
std::string StateStore::pathOf(TextView name) {
    if (!isPlainName(name, kPosixSeparators)) {
        throw Failure(texts::kBadFileName);
    }
    return folder() + kernelPath(name);
}

std::vector<StateFileInfo> StateStore::list() {
    std::vector<StateFileInfo> files;
    DIR* stream = ::opendir(folder().c_str());
    if (stream == nullptr) {
        // No folder yet means no state was saved: an empty list, not a failure.
        if (errno == ENOENT) {
            return files;
        }
        throwSystemFailure(errno);
    }
    const Directory owned(stream);
    for (;;) {
        // readdir returns null both at the end and on an error, and leaves errno untouched at the
        // end; only a zero set before each call tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            if (errno != 0) {
                throwSystemFailure(errno);
            }
            return files;
        }
        struct stat status;
        // An entry that cannot be looked at, such as one removed since readdir gave it, is passed
        // over. Links are not followed, so a link to a regular file is not listed.
        if (::fstatat(::dirfd(stream), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            files.push_back(
                {textFromUtf8(entry->d_name), static_cast<std::uint64_t>(status.st_size)});
        }
    }
}

std::unique_ptr<tarvane::StateFile> StateStore::create(TextView name) {
    // Comes before makeFolders so that a refused name leaves no folders behind.
    const std::string path = pathOf(name);
    makeFolders(folder().substr(0, folder().size() - 1));
    // O_EXCL makes the check and the creation one step: of two processes creating the same name,
    // one gets the file and the other null. A symbolic link of that name counts as taken, even
    // with no target.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {
            return nullptr;
        }
        throwSystemFailure(errno);
    }
    return std::make_unique<StateFile>(fd, folder());
}

std::unique_ptr<tarvane::StateFile> StateStore::open(TextView name) {
    // A missing file throws here, whereas create answers a taken name with null. O_NOFOLLOW makes
    // a symbolic link of that name fail too.
    const int fd = ::open(pathOf(name).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        throwSystemFailure(errno);
    }
    return std::make_unique<StateFile>(fd, std::nullopt);
}

void StateStore::remove(TextView name) {
    // Only the name goes: a StateFile still open on it keeps working until it is closed.
    if (::unlink(pathOf(name).c_str()) != 0) {
        throwSystemFailure(errno);
    }
}

std::uint64_t StateStore::milliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    // Widened before multiplying, so a 32-bit tv_sec cannot overflow. 12 s and 345678901 ns give
    // 12345. The clock's start is arbitrary, so only differences between two readings mean
    // anything.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace tarvane::posix
