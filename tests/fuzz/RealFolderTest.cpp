// Tests of the walk that the fuzz targets over real folders compare trees with: every change they
// must see shows, an untouched tree reads the same, and no link is followed. Real files in a
// temporary folder; sees the kernel's calls only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/fuzz/RealFolder.h"
#include "tests/posix/CheckCall.h"
#include "tests/posix/TempFolder.h"

namespace tarvane::fuzz {
namespace {

using posix::check;
using posix::TempFolder;

// a (bytes "a"), twin (bytes "a" too), d/inner, a link to a and a link to the folder d.
void fill(const TempFolder& folder) {
    folder.file("a", "a");
    folder.file("twin", "a");
    folder.folder("d");
    folder.file("d/inner", "inner");
    folder.link("l", "a");
    folder.link("dl", "d");
}

std::vector<std::string> keysOf(const Tree& tree) {
    std::vector<std::string> keys;
    for (const auto& [key, node] : tree) {
        keys.push_back(key);
    }
    return keys;
}

TEST(RealFolderTree, ReadsEveryEntryOnceFollowingNoLink) {
    TempFolder folder;
    fill(folder);
    const Tree tree = treeUnder(folder.path());
    EXPECT_EQ(keysOf(tree), (std::vector<std::string>{"a", "d", "d/inner", "dl", "l", "twin"}));
    EXPECT_EQ(tree.at("a").kind, 'f');
    EXPECT_EQ(tree.at("a").data, "a");
    EXPECT_EQ(tree.at("d").kind, 'd');
    EXPECT_EQ(tree.at("l").kind, 'l');
    EXPECT_EQ(tree.at("l").data, "a");
    EXPECT_EQ(tree.at("dl").kind, 'l');
    EXPECT_EQ(tree.at("dl").data, "d");
    EXPECT_NE(tree.at("a").inode, tree.at("twin").inode);
    EXPECT_EQ(treeUnder(folder.path()), tree);
}

TEST(RealFolderTree, EveryChangeOfAnEntryShows) {
    const struct {
        const char* what;
        std::function<void(const TempFolder&)> change;
    } cases[] = {
        {"a file's bytes rewritten in place",
         [](const TempFolder& f) {
             const int fd = ::open(f.at("a").c_str(), O_WRONLY | O_CLOEXEC);
             check(fd >= 0 && ::write(fd, "b", 1) == 1, "write a");
             ::close(fd);
         }},
        {"a file put in another's place with the same bytes",
         [](const TempFolder& f) {
             check(::rename(f.at("twin").c_str(), f.at("a").c_str()) == 0, "rename twin");
             f.file("twin", "a");
         }},
        {"two files with the same bytes exchanging names",
         [](const TempFolder& f) {
             check(::renameat2(AT_FDCWD, f.at("a").c_str(), AT_FDCWD, f.at("twin").c_str(),
                               RENAME_EXCHANGE) == 0,
                   "exchange");
         }},
        {"a link's target changed",
         [](const TempFolder& f) {
             check(::unlink(f.at("l").c_str()) == 0, "unlink l");
             f.link("l", "twin");
         }},
        {"a link made a file of the same name",
         [](const TempFolder& f) {
             check(::unlink(f.at("l").c_str()) == 0, "unlink l");
             f.file("l", "a");
         }},
        {"an entry inside a folder renamed",
         [](const TempFolder& f) {
             check(::rename(f.at("d/inner").c_str(), f.at("d/outer").c_str()) == 0, "rename");
         }},
        {"an entry added inside a folder", [](const TempFolder& f) { f.file("d/new"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        fill(folder);
        const Tree before = treeUnder(folder.path());
        c.change(folder);
        EXPECT_NE(treeUnder(folder.path()), before);
    }
}

}  // namespace
}  // namespace tarvane::fuzz
