// A fresh temporary folder for the Linux tests and benchmarks to fill with real entries, removed
// with everything in it at the end. Sees the kernel's calls and base/Text only; nothing else of
// the program, and nothing of a test framework.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/Text.h"
#include "tests/posix/CheckCall.h"
#include "tests/posix/ProgramText.h"

namespace tarvane::posix {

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
