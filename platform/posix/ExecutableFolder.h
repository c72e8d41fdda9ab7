// Where the running program lies on Linux: the folder of /proc/self/exe. No toolkit is seen here.
#pragma once

#include <string>

namespace tarvane::posix {

// The folder of the running program's file, as bytes, without a final "/" unless it is the root.
// Throws Failure when the system does not tell it.
std::string executableFolder();

}  // namespace tarvane::posix
