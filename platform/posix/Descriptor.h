// The owner of one Linux file descriptor, closed when the owner goes: for the held folder and
// the descriptors its renames open, and the state folder's files. Sees the kernel's close only.
#pragma once

#include <unistd.h>

namespace tarvane::posix {

// Owns one file descriptor; a negative one is none, and is not closed.
class Descriptor {
  public:
    explicit Descriptor(int fd) noexcept : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return m_fd; }

  private:
    int m_fd;
};

}  // namespace tarvane::posix
