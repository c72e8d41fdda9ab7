// Tests of the Linux rename over real files in temporary folders: no overwrite, nothing changed
// on failure, the file itself kept, exact names, typed input that must not leave the folder, the
// fault matrix over a whole tree, and other processes changing the folder during the rename.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/Failure.h"
#include "base/InPlace.h"
#include "platform/posix/Rename.h"
#include "platform/posix/SystemFailure.h"
#include "tests/FailureOf.h"
#include "tests/RecordingWitness.h"
#include "tests/posix/CheckCall.h"
#include "tests/posix/CurrentFolder.h"
#include "tests/posix/ProgramText.h"
#include "tests/posix/TempFolder.h"
#include "tests/posix/Unprivileged.h"

namespace tarvane::posix {
namespace {

namespace fs = std::filesystem;

void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
    check(static_cast<bool>(out), "write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    check(static_cast<bool>(in), "read " + path);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Everything under a folder, as relative path -> kind and contents, to show that nothing moved.
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = entry.path().lexically_relative(root).string();
        if (entry.is_symlink()) {
            entries[relative] = "link:" + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[relative] = "folder";
        } else if (entry.is_fifo()) {
            entries[relative] = "fifo";
        } else {
            entries[relative] = "file:" + readFile(entry.path().string());
        }
    }
    return entries;
}

// Every entry under a folder by relative path, with its inode number: a rename keeps the
// number, and anything else that changes shows.
std::map<std::string, ino_t> inodesOf(const std::string& root) {
    std::map<std::string, ino_t> inodes;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat info;
        check(::lstat(entry.path().c_str(), &info) == 0, "lstat " + entry.path().string());
        inodes[entry.path().lexically_relative(root).string()] = info.st_ino;
    }
    return inodes;
}

ino_t inodeOf(const std::string& path) {
    struct stat info;
    check(::lstat(path.c_str(), &info) == 0, "lstat " + path);
    return info.st_ino;
}

// Every behaviour holds for each way of asking the kernel: renameat2, and the link fallback
// through the opened file and by name.
class RenameTest : public ::testing::TestWithParam<RenameStrategy> {
  protected:
    void rename(const Text& from, const Text& to) { renameInPlace(from, to, GetParam()); }

    // Expects the rename to fail with `description` and returns nothing else.
    void expectFailure(const Text& from, const Text& to, const Text& description) {
        try {
            rename(from, to);
            ADD_FAILURE() << "the rename did not fail";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), description);
        }
    }

    Text text(const std::string& name) const { return programText(m_folder.at(name)); }

    TempFolder m_folder;
};

INSTANTIATE_TEST_SUITE_P(Strategies, RenameTest,
                         ::testing::Values(RenameStrategy::kNoReplace,
                                           RenameStrategy::kLinkThenUnlink,
                                           RenameStrategy::kLinkByName),
                         [](const auto& info) {
                             switch (info.param) {
                                 case RenameStrategy::kNoReplace:
                                     return "NoReplace";
                                 case RenameStrategy::kLinkThenUnlink:
                                     return "LinkThenUnlink";
                                 case RenameStrategy::kLinkByName:
                                     return "LinkByName";
                             }
                             return "Unknown";
                         });

TEST_P(RenameTest, MovesTheSameFileWithContentsAndModeKept) {
    writeFile(m_folder.at("a.txt"), std::string("bytes\0kept", 10));
    check(::chmod(m_folder.at("a.txt").c_str(), 0741) == 0, "chmod");
    struct stat before;
    check(::stat(m_folder.at("a.txt").c_str(), &before) == 0, "stat");

    rename(text("a.txt"), text("a.txt.bak"));

    EXPECT_FALSE(exists(m_folder.at("a.txt")));
    struct stat after;
    ASSERT_EQ(::stat(m_folder.at("a.txt.bak").c_str(), &after), 0);
    EXPECT_EQ(readFile(m_folder.at("a.txt.bak")), std::string("bytes\0kept", 10));
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 1u);
}

TEST_P(RenameTest, NeverReplacesWhatHoldsTheNewName) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"file", [](const std::string& p) { writeFile(p, "theirs"); }},
        {"empty folder",
         [](const std::string& p) { check(::mkdir(p.c_str(), 0755) == 0, "mkdir"); }},
        {"dangling link",
         [](const std::string& p) { check(::symlink("nowhere", p.c_str()) == 0, "symlink"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        writeFile(folder.at("a.txt"), "mine");
        c.make(folder.at("b.txt"));
        const auto before = snapshot(folder.path());

        try {
            renameInPlace(programText(folder.at("a.txt")), programText(folder.at("b.txt")),
                          GetParam());
            ADD_FAILURE() << "the rename did not fail";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), systemMessage(EEXIST));
        }
        EXPECT_EQ(snapshot(folder.path()), before);
    }
}

TEST_P(RenameTest, FailsWhenTheOldNameIsGone) {
    expectFailure(text("gone.txt"), text("gone.txt.bak"), systemMessage(ENOENT));
    EXPECT_TRUE(snapshot(m_folder.path()).empty());
}

TEST_P(RenameTest, TakesANameOfNameMaxBytesAndRefusesOneMore) {
    writeFile(m_folder.at("a"), "mine");
    const std::string longest(NAME_MAX, 'x');
    const std::string tooLong(NAME_MAX + 1, 'y');

    expectFailure(text("a"), text(tooLong), systemMessage(ENAMETOOLONG));
    EXPECT_EQ(snapshot(m_folder.path()), (std::map<std::string, std::string>{{"a", "file:mine"}}));

    rename(text("a"), text(longest));
    EXPECT_EQ(snapshot(m_folder.path()),
              (std::map<std::string, std::string>{{longest, "file:mine"}}));
}

TEST_P(RenameTest, KeepsStrayBytesOfANameExactly) {
    const std::string name =
        "caf\xc3\xa9-\xff\xfe-\xe4\xb8.txt";  // UTF-8, stray bytes, a cut sequence
    writeFile(m_folder.at(name), "mine");

    rename(text(name), text(name) + u".bak");

    EXPECT_EQ(snapshot(m_folder.path()),
              (std::map<std::string, std::string>{{name + ".bak", "file:mine"}}));
}

TEST_P(RenameTest, RefusesAFolderWithoutWritePermission) {
    // The tests run as root, for whom permissions do not bite: the rename runs in a child that
    // has dropped to the unprivileged user 65534 and reports by its exit code. The file belongs
    // to that user, so the folder's missing write permission is the only thing in the way.
    writeFile(m_folder.at("a.txt"), "mine");
    if (::geteuid() == 0) {
        check(::chown(m_folder.at("a.txt").c_str(), 65534, 65534) == 0, "chown");
    }
    const auto before = snapshot(m_folder.path());
    const Text from = text("a.txt");
    const Text to = text("a.txt.bak");
    const RenameStrategy strategy = GetParam();

    EXPECT_EQ(refusalAsUnprivileged([&] { renameInPlace(from, to, strategy); }), 0)
        << "1: renamed, 2: another message, 3: no unprivileged user";
    EXPECT_EQ(snapshot(m_folder.path()), before);
}

TEST_P(RenameTest, RenamesForAUserWithoutPrivileges) {
    // Some kernels let only CAP_DAC_READ_SEARCH link an opened file; without it the fallback
    // goes by name. The rename runs in a child that has dropped to the user 65534, who owns the
    // folder and the file.
    writeFile(m_folder.at("a.txt"), "mine");
    if (::geteuid() == 0) {
        check(::chown(m_folder.path().c_str(), 65534, 65534) == 0, "chown folder");
        check(::chown(m_folder.at("a.txt").c_str(), 65534, 65534) == 0, "chown");
    }
    const ino_t inode = inodeOf(m_folder.at("a.txt"));
    const Text from = text("a.txt");
    const Text to = text("a.txt.bak");
    const RenameStrategy strategy = GetParam();

    EXPECT_EQ(refusalAsUnprivileged([&] { renameInPlace(from, to, strategy); }), 1)
        << "0 or 2: refused, 3: no unprivileged user";
    EXPECT_EQ(snapshot(m_folder.path()),
              (std::map<std::string, std::string>{{"a.txt.bak", "file:mine"}}));
    EXPECT_EQ(inodeOf(m_folder.at("a.txt.bak")), inode);
}

// Texts that must never take the file out of its folder, or reach the kernel at all. The
// folder holds a folder "a.txt.bak" so that "bak/x" and "bak/../../x" would really resolve.
struct RefusedCase {
    const char* what;
    Text (*from)(const Text& folder);
    Text (*to)(const Text& folder);
};

const RefusedCase kRefused[] = {
    {"extension bak/../../x", [](const Text& f) { return f + u"/a.txt"; },
     [](const Text& f) { return f + u"/a.txt.bak/../../x"; }},
    {"extension bak/x", [](const Text& f) { return f + u"/a.txt"; },
     [](const Text& f) { return f + u"/a.txt.bak/x"; }},
    {"another folder", [](const Text& f) { return f + u"/a.txt"; },
     [](const Text& f) { return f + u"/../other/a.txt.bak"; }},
    {"same folder written differently", [](const Text& f) { return f + u"/a.txt"; },
     [](const Text& f) { return f + u"/./a.txt.bak"; }},
    {"doubled separator", [](const Text& f) { return f + u"/a.txt"; },
     [](const Text& f) { return f + u"//a.txt.bak"; }},
    {"new name ..", [](const Text& f) { return f + u"/a.txt"; },
     [](const Text& f) { return f + u"/.."; }},
    {"new name .", [](const Text& f) { return f + u"/a.txt"; },
     [](const Text& f) { return f + u"/."; }},
    {"empty new name", [](const Text& f) { return f + u"/a.txt"; },
     [](const Text& f) { return f + u"/"; }},
    {"NUL in the new path", [](const Text& f) { return f + u"/a.txt"; },
     [](const Text& f) { return f + u"/b" + Text(1, u'\0') + u"x"; }},
    {"NUL in the old path", [](const Text& f) { return f + u"/a.txt" + Text(1, u'\0') + u"x"; },
     [](const Text& f) { return f + u"/b"; }},
    {"lone surrogate in the new name", [](const Text& f) { return f + u"/a.txt"; },
     [](const Text& f) { return f + u"/a" + Text(1, char16_t{0xD800}); }},
    {"old name ..", [](const Text& f) { return f + u"/.."; },
     [](const Text& f) { return f + u"/x"; }},
    {"old path the root alone", [](const Text&) { return Text(u"/"); },
     [](const Text&) { return Text(u"/x"); }},
};

TEST_P(RenameTest, RefusesNewPathsOutsideTheFolder) {
    for (const RefusedCase& c : kRefused) {
        SCOPED_TRACE(c.what);
        // root/work holds the file; root/other exists, so a move there would succeed if let
        // through. A fresh root per case, so that a case let through cannot hide the next.
        TempFolder root;
        check(::mkdir(root.at("work").c_str(), 0755) == 0, "mkdir work");
        check(::mkdir(root.at("other").c_str(), 0755) == 0, "mkdir other");
        check(::mkdir(root.at("work/a.txt.bak").c_str(), 0755) == 0, "mkdir a.txt.bak");
        writeFile(root.at("work/a.txt"), "mine");
        const Text folder = programText(root.at("work"));
        const auto before = snapshot(root.path());

        EXPECT_EQ(failureOf([&] { renameInPlace(c.from(folder), c.to(folder), GetParam()); }),
                  texts::kBadFileName);
        EXPECT_EQ(snapshot(root.path()), before);
    }
}

// The fault matrix. Every case starts from this tree, with "top/in" the searched folder, and
// must leave every entry but the one it renames exactly as it was: names, inodes, contents.
// "etc/passwd" is where the planted name would lead from "top/in" were "\" read as "/".
void buildTree(const TempFolder& root) {
    for (const char* folder : {"etc", "top", "top/sibling", "top/in", "top/in/sub"}) {
        root.folder(folder);
    }
    root.file("etc/passwd", "the tree's passwd");
    root.file("top/outside.txt", "outside");
    root.file("top/sibling/a.txt", "sibling's a");
    root.file("top/in/a.txt", "a");
    root.file("top/in/b.txt", "b");
    root.file("top/in/sub/inner.txt", "inner");
    root.link("top/in/link-file", "a.txt");
    root.link("top/in/link-dir", "sub");
    root.link("top/in/link-broken", "nowhere");
    root.link("top/in/link-outside", "../outside.txt");
    root.file("top/in/..\\..\\etc\\passwd", "planted");
    root.file("top/in/x\\y", "x backslash y");
    root.fifo("top/in/fifo");
}

struct MatrixCase {
    const char* what;
    std::string from;  // bytes, under the tree's root unless `current` is given
    std::string to;
    // A rename that must succeed moves the snapshot's entry `renamedFrom` to `renamedTo`;
    // otherwise `failure` is the description it must fail with.
    std::string renamedFrom;
    std::string renamedTo;
    Text failure;
    // When not empty, the current folder (under the root) and `from`, `to` are taken from it.
    std::string current;
    // The folder text the listing was given, as typed; empty: the folder part of `from`.
    std::string folder = {};
};

// The same case with the entries listed from `folder`.
MatrixCase listedFrom(std::string folder, MatrixCase c) {
    c.folder = std::move(folder);
    return c;
}

MatrixCase renamed(const char* what, std::string from, std::string to) {
    return {what, from, to, from, to, Text(), ""};
}

MatrixCase refused(const char* what, std::string from, std::string to, Text failure) {
    return {what, std::move(from), std::move(to), "", "", std::move(failure), ""};
}

std::vector<MatrixCase> matrixCases() {
    const Text isFolder = systemMessage(EISDIR);
    const Text missing = systemMessage(ENOENT);
    const Text exists = systemMessage(EEXIST);
    std::vector<MatrixCase> cases = {
        renamed("a file", "top/in/a.txt", "top/in/a.txt.bak"),
        refused("a folder", "top/in/sub", "top/in/sub.bak", isFolder),
        renamed("a link to a file", "top/in/link-file", "top/in/link-file.bak"),
        renamed("a link to a folder", "top/in/link-dir", "top/in/link-dir.bak"),
        renamed("a broken link", "top/in/link-broken", "top/in/link-broken.bak"),
        renamed("a link out of the folder", "top/in/link-outside", "top/in/link-outside.bak"),
        renamed("a fifo", "top/in/fifo", "top/in/fifo.bak"),
        refused("a missing file", "top/in/missing.txt", "top/in/missing.txt.bak", missing),
        refused("a missing folder", "top/gone/a.txt", "top/gone/a.txt.bak", missing),
        refused("a file as the folder", "top/in/a.txt/x", "top/in/a.txt/x.bak",
                systemMessage(ENOTDIR)),
        // The folder as typed is the system's to resolve: empty parts, "." and "..".
        renamed("through . higher up", "top/./in/a.txt", "top/./in/a.txt.bak"),
        renamed("dir//a", "top/in//a.txt", "top/in//a.txt.bak"),
        renamed("a folder typed with //", "top//in/a.txt", "top//in/a.txt.bak"),
        renamed("a folder typed with ..", "top/in/sub/../a.txt", "top/in/sub/../a.txt.bak"),
        renamed("a folder typed as in/..", "top/in/../outside.txt", "top/in/../outside.txt.bak"),
        // Entries whose name part leaves the listed folder: refused before any call.
        listedFrom("top/in/", refused("through ..", "top/in/../outside.txt",
                                      "top/in/../outside.txt.bak", texts::kBadFileName)),
        listedFrom("top/in/", refused("through ./..", "top/in/./../outside.txt",
                                      "top/in/./../outside.txt.bak", texts::kBadFileName)),
        listedFrom("top/in/", refused("through sub/../..", "top/in/sub/../../outside.txt",
                                      "top/in/sub/../../outside.txt.bak", texts::kBadFileName)),
        listedFrom("top/in/", refused("into a sub-folder", "top/in/sub/inner.txt",
                                      "top/in/sub/inner.txt.bak", texts::kBadFileName)),
        listedFrom("top/in/",
                   refused("dir/./a", "top/in/./a.txt", "top/in/./a.txt.bak", texts::kBadFileName)),
        listedFrom("top/in/",
                   refused("ending in /", "top/in/sub/", "top/in/sub/.bak", texts::kBadFileName)),
        listedFrom("top/in/", refused("ending in ..", "top/in/sub/..", "top/in/sub/...bak",
                                      texts::kBadFileName)),
        listedFrom("top/in/", refused("another folder's entry", "top/sibling/a.txt",
                                      "top/sibling/a.txt.bak", texts::kBadFileName)),
        // Names holding "\" are names like any other: renamed themselves, in their folder.
        renamed("planted ..\\..\\etc\\passwd", "top/in/..\\..\\etc\\passwd",
                "top/in/..\\..\\etc\\passwd.bak"),
        renamed("planted x\\y", "top/in/x\\y", "top/in/x\\y.bak"),
        refused("..\\outside.txt in an entry", "top/in/..\\outside.txt",
                "top/in/..\\outside.txt.bak", missing),
        refused("the Windows form of the path", "top\\in\\a.txt", "top\\in\\a.txt.bak", missing),
        renamed("a new name holding ..\\", "top/in/a.txt", "top/in/a.txt.bak\\..\\..\\x"),
        // The new name taken: nothing is overwritten.
        refused("target a file", "top/in/a.txt", "top/in/b.txt", exists),
        refused("target a folder", "top/in/a.txt", "top/in/sub", exists),
        refused("target a link to a file", "top/in/b.txt", "top/in/link-file", exists),
        refused("target a link to a folder", "top/in/a.txt", "top/in/link-dir", exists),
        refused("target a broken link", "top/in/a.txt", "top/in/link-broken", exists),
        refused("target a name holding \\", "top/in/a.txt", "top/in/x\\y", exists),
        refused("a link onto its own target", "top/in/link-file", "top/in/a.txt", exists),
        refused("target in the sibling folder", "top/in/a.txt", "top/sibling/a.txt.bak",
                texts::kBadFileName),
    };
    // The folder as typed reaches through a link to a folder, as the listing did.
    MatrixCase throughLink = renamed("through a link to a folder", "top/in/link-dir/inner.txt",
                                     "top/in/link-dir/inner.txt.bak");
    throughLink.renamedFrom = "top/in/sub/inner.txt";
    throughLink.renamedTo = "top/in/sub/inner.txt.bak";
    cases.push_back(throughLink);
    // Relative entries are taken from the current folder; a bare name is in it.
    const std::pair<const char*, MatrixCase> relativeCases[] = {
        {"top", renamed("relative", "in/a.txt", "in/a.txt.bak")},
        {"top/in", renamed("a bare name", "a.txt", "a.txt.bak")},
        {"top/in", renamed("a folder typed as ..", "../outside.txt", "../outside.txt.bak")},
        {"top/in", renamed("a folder typed as ./", "./a.txt", "./a.txt.bak")},
        {"top/in", listedFrom("./", refused("relative through ..", "./../outside.txt",
                                            "./../outside.txt.bak", texts::kBadFileName))},
        {"top/in", refused("a bare folder name", "sub", "sub.bak", isFolder)},
    };
    for (auto [current, relative] : relativeCases) {
        relative.current = current;
        if (!relative.renamedFrom.empty()) {
            relative.renamedFrom = relative.current + "/" + relative.renamedFrom;
            relative.renamedTo = relative.current + "/" + relative.renamedTo;
        }
        cases.push_back(relative);
    }
    return cases;
}

TEST_P(RenameTest, FaultMatrixChangesNothingButTheOneEntryNamed) {
    for (const MatrixCase& c : matrixCases()) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        buildTree(root);
        auto expected = snapshot(root.path());
        auto expectedInodes = inodesOf(root.path());
        if (!c.renamedFrom.empty()) {
            // The snapshot names every entry by its plain path under the root.
            const std::string from = fs::path(c.renamedFrom).lexically_normal();
            const std::string to = fs::path(c.renamedTo).lexically_normal();
            ASSERT_EQ(expected.count(from), 1u);
            expected[to] = expected[from];
            expected.erase(from);
            expectedInodes[to] = expectedInodes[from];
            expectedInodes.erase(from);
        }

        // As the add-extension run renames: the listed folder held, each entry's name in it.
        const auto renameListed = [&](const std::string& from, const std::string& to,
                                      const std::string& folder) {
            const Text folderText = programText(folder);
            HeldFolder held(folderText, GetParam());
            held.rename(nameInFolder(programText(from), folderText, kPosixSeparators),
                        nameInFolder(programText(to), folderText, kPosixSeparators));
        };
        const std::string folder =
            c.folder.empty() ? c.from.substr(0, c.from.rfind('/') + 1) : c.folder;
        Text failure;
        if (c.current.empty()) {
            failure =
                failureOf([&] { renameListed(root.at(c.from), root.at(c.to), root.at(folder)); });
        } else {
            const CurrentFolder inside(root.at(c.current));
            failure = failureOf([&] { renameListed(c.from, c.to, folder); });
        }

        EXPECT_EQ(failure, c.renamedFrom.empty() ? c.failure : Text());
        EXPECT_EQ(snapshot(root.path()), expected);
        EXPECT_EQ(inodesOf(root.path()), expectedInodes);
    }
}

// Another thread exchanges the held folder with another one as fast as it can while its files
// are renamed: every rename happens in the held folder, wherever it is at that moment, and no
// file of the other folder is touched.
TEST_P(RenameTest, AHeldFolderExchangedMeanwhileKeepsEveryRenameInItself) {
    constexpr int kFiles = 300;
    m_folder.folder("listed");
    m_folder.folder("other");
    for (int i = 0; i < kFiles; ++i) {
        writeFile(m_folder.at("listed/f" + std::to_string(i)), "listed");
        writeFile(m_folder.at("other/f" + std::to_string(i)), "other");
    }
    const ino_t listed = inodeOf(m_folder.at("listed"));
    const auto otherBefore = inodesOf(m_folder.at("other"));
    HeldFolder held(text("listed"), GetParam());
    std::atomic<bool> stop{false};
    std::atomic<int> exchanges{0};
    const std::string a = m_folder.at("listed"), b = m_folder.at("other");
    std::thread exchanger([&] {
        while (!stop.load()) {
            if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) {
                exchanges.fetch_add(1);
            }
        }
    });
    // The exchanges meet the renames however the threads are scheduled: every 30 files the
    // renames wait for a fresh exchange (on one or two busy cores a run of 300 renames can
    // otherwise end within the exchanger's first time slice).
    const auto exchangedAgain = [&] {
        const int before = exchanges.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (exchanges.load() == before) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    };
    bool met = true;
    for (int i = 0; i < kFiles && met; ++i) {
        met = i % 30 != 0 || exchangedAgain();
        const Text name = programText("f" + std::to_string(i));
        held.rename(name, name + u".bak");
    }
    stop.store(true);
    exchanger.join();
    ASSERT_TRUE(met) << "the other thread exchanged no folder";
    const bool moved = inodeOf(a) != listed;
    const std::string listedNow = moved ? b : a, otherNow = moved ? a : b;
    EXPECT_EQ(inodesOf(otherNow), otherBefore);
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(readFile(listedNow + "/f" + std::to_string(i) + ".bak"), "listed") << i;
    }
}

// Another thread swaps the old name between a file and a folder as fast as it can while the
// rename runs: whatever the timing, the folder is never left under the new name, no entry is
// lost or added, and a rename that reports success renamed the file.
TEST_P(RenameTest, AFolderSwappedInUnderTheOldNameIsNeverRenamed) {
    constexpr int kTrials = 500;
    writeFile(m_folder.at("a"), "the file");
    check(::mkdir(m_folder.at("d").c_str(), 0755) == 0, "mkdir d");
    const ino_t file = inodeOf(m_folder.at("a"));
    const ino_t folder = inodeOf(m_folder.at("d"));
    const std::string a = m_folder.at("a");
    const std::string d = m_folder.at("d");
    const std::string bak = m_folder.at("a.bak");
    int changedMeanwhile = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::thread swapper([&] {
            while (!stop.load()) {
                if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, d.c_str(), RENAME_EXCHANGE) == 0) {
                    swaps.fetch_add(1);
                }
            }
        });
        while (swaps.load() == 0) {
        }
        const Text failure = failureOf([&] { rename(text("a"), text("a.bak")); });
        stop.store(true);
        swapper.join();
        changedMeanwhile += failure == texts::kChangedWhileRenaming ? 1 : 0;

        const auto now = inodesOf(m_folder.path());
        ASSERT_EQ(now.size(), 2u) << "trial " << trial;
        const auto folderAt = std::find_if(
            now.begin(), now.end(), [&](const auto& entry) { return entry.second == folder; });
        ASSERT_NE(folderAt, now.end());
        ASSERT_TRUE(folderAt->first == "a" || folderAt->first == "d") << folderAt->first;
        if (failure.empty()) {
            ASSERT_EQ(now.count("a.bak"), 1u);
            ASSERT_EQ(now.at("a.bak"), file);
        }
        // Back to the start: the file under "a", the folder under "d".
        if (now.count("a.bak") != 0) {
            check(::rename(bak.c_str(), a.c_str()) == 0, "rename back");
        }
        if (inodeOf(a) != file) {
            check(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, d.c_str(), RENAME_EXCHANGE) == 0,
                  "exchange back");
        }
    }
    EXPECT_EQ(readFile(a), "the file");
    // Not a check of the rename: shows that the swaps met renames half-way.
    RecordProperty("changed_meanwhile", changedMeanwhile);
}

// Another thread saves the file by writing a temporary file and rename(2)-ing it over the old
// name, at a moment spread over the time the rename takes: the saved version is afterwards
// under the old or the new name, never lost, and nothing else is left in the folder.
TEST_P(RenameTest, AVersionSavedOverTheOldNameIsNeverLost) {
    constexpr int kTrials = 1000;
    const std::string doc = m_folder.at("doc");
    const std::string saving = m_folder.at("doc.saving");
    const std::string bak = m_folder.at("doc.bak");
    std::atomic<int> started{0};
    std::atomic<int> saved{0};
    std::vector<int> delays(kTrials);
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pick(0, 150);  // microseconds
    for (int& delay : delays) {
        delay = pick(random);
    }
    std::thread saver([&] {
        for (int trial = 1; trial <= kTrials; ++trial) {
            while (started.load() < trial) {
            }
            const auto until =
                std::chrono::steady_clock::now() +
                std::chrono::microseconds(delays[static_cast<std::size_t>(trial - 1)]);
            while (std::chrono::steady_clock::now() < until) {
            }
            const bool ok = ::rename(saving.c_str(), doc.c_str()) == 0;
            saved.store(ok ? trial : -1);
        }
    });
    int lost = 0;
    int strays = 0;      // entries left beside the two names
    int wrongNames = 0;  // the new name there after a failure, missing after a success, or shared
    int failed = 0;
    for (int trial = 1; trial <= kTrials && saved.load() >= 0; ++trial) {
        const std::string version = "saved " + std::to_string(trial);
        writeFile(doc, "old " + std::to_string(trial));
        writeFile(saving, version);
        started.store(trial);
        const bool renamed = failureOf([&] { rename(text("doc"), text("doc.bak")); }).empty();
        failed += renamed ? 0 : 1;
        while (saved.load() != trial && saved.load() >= 0) {
        }
        const auto names = snapshot(m_folder.path());
        const auto holdsVersion = [&](const std::string& name) {
            const auto entry = names.find(name);
            return entry != names.end() && entry->second == "file:" + version;
        };
        lost += holdsVersion("doc") || holdsVersion("doc.bak") ? 0 : 1;
        for (const auto& entry : names) {
            strays += entry.first == "doc" || entry.first == "doc.bak" ? 0 : 1;
        }
        // A rename that failed changed nothing, one that succeeded left the file one name.
        struct stat info;
        wrongNames += (names.count("doc.bak") != 0) != renamed ||
                              (::lstat(bak.c_str(), &info) == 0 && info.st_nlink != 1)
                          ? 1
                          : 0;
        ::unlink(doc.c_str());
        ::unlink(bak.c_str());
    }
    started.store(kTrials);
    saver.join();
    ASSERT_GE(saved.load(), 0) << "the save itself failed";
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(strays, 0);
    EXPECT_EQ(wrongNames, 0);
    RecordProperty("failed", failed);
}

}  // namespace
}  // namespace tarvane::posix

namespace tarvane::posix {
namespace {

// Device, inode and, where the file system keeps one, birth time, as the system gives them.
FileIdentity identityAt(const std::string& path) {
    struct stat info;
    check(::lstat(path.c_str(), &info) == 0, "lstat " + path);
    FileIdentity identity{static_cast<std::uint64_t>(info.st_dev),
                          static_cast<std::uint64_t>(info.st_ino)};
    struct statx born;
    check(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &born) == 0,
          "statx " + path);
    if ((born.stx_mask & STATX_BTIME) != 0) {
        identity.birthSeconds = born.stx_btime.tv_sec;
        identity.birthNanoseconds = born.stx_btime.tv_nsec;
    }
    return identity;
}

TEST_P(RenameTest, TellsItsWitnessTheFileBeforeRenamingItAndChangesNothingWhenRefused) {
    writeFile(m_folder.at("a.txt"), "a");
    const FileIdentity file = identityAt(m_folder.at("a.txt"));
    HeldFolder held(m_folder.text(), GetParam());
    RecordingWitness refusing(true);
    EXPECT_EQ(failureOf([&] { held.rename(u"a.txt", u"b.txt", &refusing); }), u"refused");
    EXPECT_EQ(refusing.seen, std::vector<FileIdentity>{file});
    EXPECT_TRUE(exists(m_folder.at("a.txt")));
    EXPECT_FALSE(exists(m_folder.at("b.txt")));

    RecordingWitness witness;
    held.rename(u"a.txt", u"b.txt", &witness);
    EXPECT_EQ(witness.seen, std::vector<FileIdentity>{file});
    EXPECT_EQ(identityAt(m_folder.at("b.txt")), file);
}

TEST_P(RenameTest, IdentifiesWhatANameNamesInTheHeldFolderWhereverItWent) {
    writeFile(m_folder.at("f"), "f");
    m_folder.folder("sub");
    m_folder.link("link", "f");
    m_folder.folder("held");
    writeFile(m_folder.at("held/inside"), "");
    HeldFolder held(text("held"), GetParam());
    check(::rename(m_folder.at("held").c_str(), m_folder.at("moved").c_str()) == 0, "rename");
    EXPECT_EQ(held.identify(u"inside"), identityAt(m_folder.at("moved/inside")));
    EXPECT_EQ(held.identify(u"f"), std::nullopt);
    HeldFolder top(m_folder.text(), GetParam());
    EXPECT_EQ(top.identify(u"sub"), identityAt(m_folder.at("sub")));
    // The link itself, not its target.
    EXPECT_EQ(top.identify(u"link"), identityAt(m_folder.at("link")));
    EXPECT_NE(top.identify(u"link"), identityAt(m_folder.at("f")));
    EXPECT_EQ(failureOf([&] { top.identify(u"sub/x"); }), texts::kBadFileName);
    // Flushing the held folder reaches it where it is now.
    EXPECT_NO_THROW(held.flush());
}

}  // namespace
}  // namespace tarvane::posix
