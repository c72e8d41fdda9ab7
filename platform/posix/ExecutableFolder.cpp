// The program's folder from the kernel's link to the running file, read until it fits.
#include "platform/posix/ExecutableFolder.h"

#include <unistd.h>

#include "base/Failure.h"

namespace tarvane::posix {

std::string executableFolder() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            throw Failure(texts::kBadFileName);
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) {
        return {};
    }
    path.resize(cut == 0 ? 1 : cut);
    return path;
}

}  // namespace tarvane::posix
