// libFuzzer target of the Linux rename over a real temporary folder: a listed name of arbitrary
// bytes gets the extension as the add-extension run builds it, and afterwards only that file may
// have changed, and only to its name + "." + the extension. Sees the Linux file layer only.
//
// Input: one byte choosing the way (0: posix::Files::rename, as the program calls it; 1: the link
// fallback through the opened file; 2: the link fallback by name), the name's bytes, then a NUL
// and the extension as UTF-16LE code units (any text a user can type, lone surrogates and NULs
// included). Without the NUL, the extension is "bak".
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Failure.h"
#include "base/InPlace.h"
#include "base/Text.h"
#include "platform/posix/Files.h"
#include "platform/posix/Rename.h"
#include "tests/fuzz/RealFolder.h"
#include "tests/posix/TempFolder.h"

namespace {

using tarvane::Text;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "posix_rename_fuzz: %s: %s\n", what,
                 tarvane::fuzz::escaped(detail).c_str());
    std::abort();
}

void require(bool ok, const char* what, const std::string& detail = std::string()) {
    if (!ok) {
        fail(what, detail + (errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : ""));
    }
}

void makeFile(const std::string& path, const std::string& contents) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    require(fd >= 0, "create", path);
    require(::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size()),
            "write", path);
    ::close(fd);
}

void makeFolder(const std::string& path) {
    require(::mkdir(path.c_str(), 0755) == 0, "mkdir", path);
}

// Everything under a folder by relative path: kind, device and inode, and contents (a link's
// target).
using tarvane::fuzz::Tree;
using tarvane::fuzz::treeUnder;

// The folder all runs share, made once (the tests' temporary folder, removed at exit); each run
// fills it afresh and empties it again.
const std::string& baseFolder() {
    static const tarvane::posix::TempFolder base;
    return base.path();
}

using tarvane::fuzz::removeTree;

// The names of the tree beside the fuzzed one, which it must not take.
const char* const kOtherNames[] = {"other.txt", "z", "sub", "link"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const int way = data[0] % 3;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t end = input.find('\0');
    const std::string name = input.substr(0, end);
    Text extension = u"bak";
    if (end != std::string::npos) {
        extension.clear();
        for (std::size_t i = end + 1; i + 1 < input.size(); i += 2) {
            extension.push_back(
                static_cast<char16_t>(static_cast<unsigned char>(input[i]) |
                                      static_cast<unsigned char>(input[i + 1]) << 8));
        }
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.size() > NAME_MAX) {
        return 0;
    }
    for (const char* other : kOtherNames) {
        if (name == other) {
            return 0;
        }
    }

    // base/in is the searched folder: the fuzzed name, other files, a sub-folder and a link;
    // base/sibling and base/outside.txt lie beside it.
    const std::string& base = baseFolder();
    const std::string in = base + "/in";
    makeFolder(in);
    makeFolder(base + "/sibling");
    makeFile(base + "/sibling/" + name, "sibling's copy of the name");
    makeFile(base + "/outside.txt", "outside");
    makeFile(in + "/" + name, "the fuzzed file");
    makeFile(in + "/other.txt", "other");
    makeFile(in + "/z", "z");
    makeFolder(in + "/sub");
    makeFile(in + "/sub/inner", "inner");
    require(::symlink("other.txt", (in + "/link").c_str()) == 0, "symlink");
    const Tree before = treeUnder(base);

    // The entry as the search makes it: the path box's text, ending in "/", and the name as the
    // listing yields it.
    tarvane::posix::Files files;
    const Text folderText = tarvane::textFromUtf8(in) + u'/';
    Text listed;
    for (Text next = files.startListing(folderText, 7); !next.empty(); next = files.nextName()) {
        if (tarvane::utf8FromText(next) == name) {
            require(listed.empty(), "listed twice", name);
            listed = next;
        }
    }
    require(!listed.empty(), "not listed", name);
    const Text entry = folderText + listed;
    const Text newPath = entry + u'.' + extension;

    // What must happen: the new name is the old one, ".", and the extension's bytes, unless the
    // extension cannot be a name's end (a "/", a NUL, a text with no bytes) or the name is too
    // long or taken.
    std::string newName;
    bool mustRename = extension.find(u'/') == Text::npos && extension.find(u'\0') == Text::npos;
    if (mustRename) {
        try {
            newName = name + "." + tarvane::utf8FromText(extension);
        } catch (const tarvane::Failure&) {
            mustRename = false;
        }
    }
    mustRename = mustRename && newName.size() <= NAME_MAX && before.count("in/" + newName) == 0;

    bool renamed = true;
    try {
        if (way == 0) {
            // As the add-extension run asks it: the listed folder held, the entry's name in it.
            const auto held = files.holdFolder(folderText, files.listedFolder().value());
            const tarvane::TextView oldName =
                tarvane::nameInFolder(entry, folderText, tarvane::kPosixSeparators);
            held->rename(oldName, tarvane::Text(oldName) + u'.' + extension);
        } else {
            tarvane::posix::renameInPlace(entry, newPath,
                                          way == 1 ? tarvane::posix::RenameStrategy::kLinkThenUnlink
                                                   : tarvane::posix::RenameStrategy::kLinkByName);
        }
    } catch (const tarvane::Failure&) {
        renamed = false;
    }

    Tree expected = before;
    if (mustRename) {
        expected["in/" + newName] = expected["in/" + name];
        expected.erase("in/" + name);
    }
    const Tree after = treeUnder(base);
    errno = 0;
    require(renamed == mustRename, renamed ? "renamed, but should have failed" : "not renamed",
            name + " -> " + newName);
    if (after != expected) {
        std::string changes;
        for (const auto& [key, value] : before) {
            if (after.count(key) == 0 || after.at(key) != value) {
                changes += " -" + key;
            }
        }
        for (const auto& [key, value] : after) {
            if (before.count(key) == 0 || before.at(key) != value) {
                changes += " +" + key;
            }
        }
        fail("the tree changed otherwise", changes);
    }
    removeTree(base + "/in");
    removeTree(base + "/sibling");
    removeTree(base + "/outside.txt");
    return 0;
}
