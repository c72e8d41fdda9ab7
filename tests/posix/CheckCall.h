// The Linux tests' and benchmarks' check of a system call: a call that failed becomes an error
// that names it with the system's reason (errno). Standard library only.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tarvane::posix {

inline void check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what + ": " + std::strerror(errno));
    }
}

}  // namespace tarvane::posix
