// What the fuzz targets over real folders share: removing a tree they made. Sees the kernel's
// calls only; nothing of the program.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace tarvane::fuzz {

// Removes `path` and everything under it, following no link; what cannot be removed stays.
inline void removeTree(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        if (DIR* folder = ::opendir(path.c_str())) {
            std::vector<std::string> names;
            while (const dirent* entry = ::readdir(folder)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                    names.push_back(entry->d_name);
                }
            }
            ::closedir(folder);
            for (const std::string& name : names) {
                removeTree(path + "/" + name);
            }
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

}  // namespace tarvane::fuzz
