// Tests of the Linux rename over real files in temporary folders: no overwrite, nothing changed
// on failure, the file itself kept, exact names, and typed input that must not leave the folder.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/Failure.h"
#include "platform/posix/Rename.h"
#include "tests/posix/TempFolder.h"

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
        const std::string relative = fs::relative(entry.path(), root).string();
        if (entry.is_symlink()) {
            entries[relative] = "link:" + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[relative] = "folder";
        } else {
            entries[relative] = "file:" + readFile(entry.path().string());
        }
    }
    return entries;
}

// Every behaviour holds for both ways of asking the kernel: renameat2 and the link fallback.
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
                                           RenameStrategy::kLinkThenUnlink),
                         [](const auto& info) {
                             return info.param == RenameStrategy::kNoReplace ? "NoReplace"
                                                                             : "LinkThenUnlink";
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

// Texts that must never take the file out of its folder, or reach the kernel at all. The
// folder holds a folder "a.txt.bak" so that "bak/x" and "bak\..\..\x" would really resolve.
struct RefusedCase {
    const char* what;
    Text (*from)(const Text& folder);
    Text (*to)(const Text& folder);
};

const RefusedCase kRefused[] = {
    {"extension bak\\..\\..\\x", [](const Text& f) { return f + u"\\a.txt"; },
     [](const Text& f) { return f + u"\\a.txt.bak\\..\\..\\x"; }},
    {"extension bak/x", [](const Text& f) { return f + u"\\a.txt"; },
     [](const Text& f) { return f + u"\\a.txt.bak/x"; }},
    {"another folder", [](const Text& f) { return f + u"\\a.txt"; },
     [](const Text& f) { return f + u"\\..\\other\\a.txt.bak"; }},
    {"same folder written differently", [](const Text& f) { return f + u"\\a.txt"; },
     [](const Text& f) { return f + u"\\.\\a.txt.bak"; }},
    {"doubled separator", [](const Text& f) { return f + u"\\a.txt"; },
     [](const Text& f) { return f + u"\\\\a.txt.bak"; }},
    {"new name ..", [](const Text& f) { return f + u"\\a.txt"; },
     [](const Text& f) { return f + u"\\.."; }},
    {"new name .", [](const Text& f) { return f + u"\\a.txt"; },
     [](const Text& f) { return f + u"\\."; }},
    {"empty new name", [](const Text& f) { return f + u"\\a.txt"; },
     [](const Text& f) { return f + u"\\"; }},
    {"NUL in the new path", [](const Text& f) { return f + u"\\a.txt"; },
     [](const Text& f) { return f + u"\\b" + Text(1, u'\0') + u"x"; }},
    {"NUL in the old path", [](const Text& f) { return f + u"\\a.txt" + Text(1, u'\0') + u"x"; },
     [](const Text& f) { return f + u"\\b"; }},
    {"lone surrogate in the new name", [](const Text& f) { return f + u"\\a.txt"; },
     [](const Text& f) { return f + u"\\a" + Text(1, char16_t{0xD800}); }},
    {"old name ..", [](const Text& f) { return f + u"\\.."; },
     [](const Text& f) { return f + u"\\x"; }},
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

        try {
            renameInPlace(c.from(folder), c.to(folder), GetParam());
            ADD_FAILURE() << "the rename did not fail";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), kBadFileName);
        }
        EXPECT_EQ(snapshot(root.path()), before);
    }
}

}  // namespace
}  // namespace tarvane::posix
