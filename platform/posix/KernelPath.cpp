// The path texts as the kernel's bytes: ASCII copied as it is, anything else through the exact
// UTF-8 round trip of base/Text.h.
#include "platform/posix/KernelPath.h"

#include "base/Failure.h"
#include "base/Texts.h"

namespace tarvane::posix {

void kernelPathInto(TextView path, std::string& bytes) {
    // A text of ASCII alone is its own UTF-8 and is copied directly: renames ask for this once
    // per file of a folder, and the general encoder costs more than the rest of a rename's
    // checks.
    bytes.resize(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i];
        if (unit == u'\0') {
            throw Failure(texts::kBadFileName);
        }
        if (unit >= 0x80) {
            bytes = utf8FromText(path);
            if (bytes.find('\0') != std::string::npos) {
                throw Failure(texts::kBadFileName);
            }
            return;
        }
        bytes[i] = static_cast<char>(unit);
    }
}

std::string kernelPath(TextView path) {
    std::string bytes;
    kernelPathInto(path, bytes);
    return bytes;
}

}  // namespace tarvane::posix
