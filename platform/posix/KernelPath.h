// The bytes the kernel gets for the program's path texts: the one encoding every Linux file call
// of the program goes through. Depends on base only.
#pragma once

#include <string>

#include "base/Text.h"

namespace tarvane::posix {

// The bytes the kernel gets for one of the program's path texts, encoded so that names listed
// earlier turn back into their own bytes ("\" is a character of names like any other). Throws
// Failure for a text holding a NUL (the kernel would read a shorter, different path) or one that
// cannot be encoded (a lone surrogate outside the stray-byte range).
std::string kernelPath(TextView path);
// The same into `bytes`, whose memory is used again: for a loop over many names.
void kernelPathInto(TextView path, std::string& bytes);

}  // namespace tarvane::posix
