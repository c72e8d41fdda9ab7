// A stay in another current folder for the Linux tests: the process's current folder changed for
// as long as the object lives. Sees the kernel's calls only; nothing of the program.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/posix/CheckCall.h"

namespace tarvane::posix {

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

}  // namespace tarvane::posix
