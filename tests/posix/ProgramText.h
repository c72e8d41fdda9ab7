// The program's text for a kernel path, as the Linux tests and benchmarks write what they expect
// the program to show. Depends on base/Text only.
#pragma once

#include <string>

#include "base/Text.h"

namespace tarvane::posix {

// The bytes decoded exactly, "/" and "\" alike kept.
inline Text programText(const std::string& bytes) {
    return textFromUtf8(bytes);
}

}  // namespace tarvane::posix
