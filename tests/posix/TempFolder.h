// What the Linux platform tests share: a fresh temporary folder to fill with real entries, a
// stay in another current folder, the program's text for a kernel path, the system's messages,
// a check that turns a failed system call into an error, and a run without root's privileges.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/Failure.h"
#include "base/Text.h"
#include "platform/posix/SystemFailure.h"

namespace tarvane::posix {

inline void check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what + ": " + std::strerror(errno));
    }
}

// The program's text for a kernel path: the bytes decoded exactly, "/" and "\" alike kept.
inline Text programText(const std::string& bytes) {
    return textFromUtf8(bytes);
}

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

// Makes `path` the current folder for as long as it lives, then returns to the one before.
class CurrentFolder {
  public:
    explicit CurrentFolder(const std::string& path)
        : m_previous(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        check(m_previous >= 0, "open .");
        if (::chdir(path.c_str()) != 0) {
            ::close(m_previous);
            check(false, "chdir " + path);
        }
    }
    ~CurrentFolder() {
        if (::fchdir(m_previous) != 0) {
            std::abort();  // every later test would run in the wrong folder
        }
        ::close(m_previous);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    int m_previous;
};

// A fresh folder under the temporary directory, removed with everything in it. Root-owned but
// searchable by all, so that a child without privileges can reach what it holds.
class TempFolder {
  public:
    TempFolder() {
        const char* root = std::getenv("TMPDIR");
        std::string pattern =
            std::string(root != nullptr && *root != '\0' ? root : "/tmp") + "/tarvane-posix-XXXXXX";
        check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        m_path = pattern;
        check(::chmod(m_path.c_str(), 0755) == 0, "chmod");
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string at(const std::string& name) const { return m_path + "/" + name; }
    // The folder as the search writes it into the path box: its path and a final "/".
    Text text() const { return programText(m_path) + u'/'; }

    void file(const std::string& name, const std::string& contents = "") const {
        const int fd = ::open(at(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        check(fd >= 0, "create " + name);
        const bool written =
            ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
        ::close(fd);
        check(written, "write " + name);
    }
    void folder(const std::string& name) const {
        check(::mkdir(at(name).c_str(), 0755) == 0, "mkdir " + name);
    }
    void link(const std::string& name, const std::string& target) const {
        check(::symlink(target.c_str(), at(name).c_str()) == 0, "symlink " + name);
    }
    void fifo(const std::string& name) const {
        check(::mkfifo(at(name).c_str(), 0644) == 0, "mkfifo " + name);
    }

  private:
    std::string m_path;
};

}  // namespace tarvane::posix
