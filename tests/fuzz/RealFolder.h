// What the fuzz targets over real folders share: a path's bytes made readable, reading a file's
// bytes, a whole tree read into one value to compare, and removing a tree they made. Sees the
// kernel's calls only; nothing of the program.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvane::fuzz {

// The bytes as a report shows them: printable ASCII as it is, any other byte as \xHH.
inline std::string escaped(const std::string& bytes) {
    std::string out;
    for (unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

// The bytes of the file `path` (a link is not followed), or nothing when it cannot be opened.
inline std::optional<std::string> readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string contents;
    char buffer[256];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return contents;
}

// One entry of a tree as the targets compare it: its kind ('d' a folder, 'l' a link, 'f' anything
// else, read as a file), the object it is (device and inode), and what it holds (a file's bytes, a
// link's target).
struct Node {
    char kind = 'f';
    dev_t device = 0;
    ino_t inode = 0;
    std::string data;
    bool operator==(const Node&) const = default;
};

// A tree by path relative to the folder it was read from.
using Tree = std::map<std::string, Node>;

namespace detail {

// An entry that the walk cannot read ends the process, which libFuzzer and the regression tests
// both see as a crash: the tree the target made is not what it thinks.
[[noreturn]] inline void unreadable(const char* what, const std::string& path) {
    std::fprintf(stderr, "%s: %s (%s)\n", what, escaped(path).c_str(), std::strerror(errno));
    std::fflush(stderr);
    std::abort();
}

inline void walk(const std::string& root, const std::string& relative, Tree& tree) {
    const std::string path = relative.empty() ? root : root + "/" + relative;
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) {
        unreadable("opendir", path);
    }
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string key = relative.empty() ? name : relative + "/" + name;
        const std::string full = root + "/" + key;
        struct stat info;
        if (::lstat(full.c_str(), &info) != 0) {
            unreadable("lstat", full);
        }
        Node node{'f', info.st_dev, info.st_ino, {}};
        if (S_ISDIR(info.st_mode)) {
            node.kind = 'd';
            folders.push_back(key);
        } else if (S_ISLNK(info.st_mode)) {
            node.kind = 'l';
            char target[PATH_MAX];
            const ssize_t size = ::readlink(full.c_str(), target, sizeof target);
            if (size < 0) {
                unreadable("readlink", full);
            }
            node.data.assign(target, static_cast<std::size_t>(size));
        } else {
            std::optional<std::string> bytes = readFile(full);
            if (!bytes) {
                unreadable("open", full);
            }
            node.data = std::move(*bytes);
        }
        tree[key] = std::move(node);
    }
    ::closedir(folder);
    for (const std::string& key : folders) {
        walk(root, key, tree);
    }
}

}  // namespace detail

// Everything under the folder `root` (not the folder itself), following no link. An entry that
// cannot be read ends the process with its path.
inline Tree treeUnder(const std::string& root) {
    Tree tree;
    detail::walk(root, std::string(), tree);
    return tree;
}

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
