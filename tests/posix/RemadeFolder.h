// Another program at work on a real folder: the folder removed and made again under its text
// with the same inode number, as ext4 gives a freed number again at once. Sees the kernel's calls
// and the temporary folder only.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/posix/CheckCall.h"
#include "tests/posix/TempFolder.h"

namespace tarvane::posix {

// Removes the folder and makes it again, until the file system gives the new folder the removed
// one's inode number (ext4 does so at once), with files of `names` in it. False when it
// never does; the folders it gave other numbers are kept in `aside`.
inline bool remakeUnderItsNumber(const TempFolder& root, const std::string& folder,
                                 const std::vector<std::string>& names) {
    struct stat info;
    check(::lstat(root.at(folder).c_str(), &info) == 0, "lstat");
    const ino_t inode = info.st_ino;
    root.folder("aside");
    std::filesystem::remove_all(root.at(folder));
    bool reused = false;
    for (int attempt = 0; attempt < 200 && !reused; ++attempt) {
        root.folder(folder);
        check(::lstat(root.at(folder).c_str(), &info) == 0, "lstat");
        reused = info.st_ino == inode;
        if (!reused) {
            check(::rename(root.at(folder).c_str(),
                           root.at("aside/" + std::to_string(attempt)).c_str()) == 0,
                  "rename");
        }
    }
    if (!reused) {
        return false;
    }
    for (const std::string& name : names) {
        root.file(folder + "/" + name, "another program's " + name);
    }
    return true;
}

}  // namespace tarvane::posix
