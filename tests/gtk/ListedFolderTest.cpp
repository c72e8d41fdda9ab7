// Add extension in the real GTK window renames only what the search listed, in the folder it
// listed: a folder typed while the search runs, the listed folder exchanged with another by
// another process during the run or made again under its inode number after the search, a
// replacement that makes a path into a sub-folder, and the folder texts users type.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Texts.h"
#include "tests/gtk/Driver.h"
#include "tests/posix/CurrentFolder.h"
#include "tests/posix/RemadeFolder.h"
#include "tests/posix/TempFolder.h"

namespace tarvane::gtk::testing {
namespace {

using posix::CurrentFolder;
using posix::TempFolder;

Text searchDone(int count) {
    return Text(texts::kSearchDonePrefix) + decimal(count) + texts::kSearchDoneSuffix;
}

ino_t inodeOf(const std::string& path) {
    struct stat status;
    posix::check(::lstat(path.c_str(), &status) == 0, "lstat " + path);
    return status.st_ino;
}

// Every file of a folder by name, with its inode and contents.
std::map<std::string, std::pair<ino_t, std::string>> filesOf(const std::string& folder) {
    std::map<std::string, std::pair<ino_t, std::string>> files;
    for (const std::string& name : filesIn(folder)) {
        files[name] = {inodeOf(folder + "/" + name), contentsOf(folder + "/" + name)};
    }
    return files;
}

// The same files, each named with ".bak" behind its name.
std::map<std::string, std::pair<ino_t, std::string>> withBak(
    const std::map<std::string, std::pair<ino_t, std::string>>& files) {
    std::map<std::string, std::pair<ino_t, std::string>> renamed;
    for (const auto& [name, file] : files) {
        renamed[name + ".bak"] = file;
    }
    return renamed;
}

void fill(const TempFolder& root, const std::string& folder, int count, const std::string& tag) {
    root.folder(folder);
    for (int i = 0; i < count; ++i) {
        root.file(folder + "/f" + std::to_string(i) + ".txt", tag + std::to_string(i));
    }
}

std::vector<Text> entries(Program& program) {
    std::vector<Text> all;
    for (Int16 i = 0; i < program.toolkit.itemCount(Lst_Result); ++i) {
        all.push_back(program.toolkit.item(Lst_Result, i));
    }
    return all;
}

TEST(GtkListedFolder, AFolderTypedDuringTheSearchRenamesOnlyTheListedFolder) {
    constexpr int kFiles = 300;
    TempFolder root;
    fill(root, "listed", kFiles, "listed ");
    fill(root, "typed", kFiles, "typed ");
    const auto listedBefore = filesOf(root.at("listed"));
    const auto typedBefore = filesOf(root.at("typed"));

    Program program;
    program.type(Txt_Path, root.at("listed"));
    // The user types another folder while the search lists the first one. A timeout, not an
    // idle: the search's drain of pending events would never end while an idle stays ready.
    // Each of the search's rounds of events pauses, so that the 250 entries after the 50th take
    // longer than the timeout's millisecond on any machine.
    bool typedWhileSearching = false;
    auto typing = Glib::signal_timeout().connect(
        [&] {
            if (program.toolkit.itemCount(Lst_Result) < 50) {
                return true;
            }
            typedWhileSearching = program.statusText() == texts::kSearching;
            program.type(Txt_Path, root.at("typed") + "/");
            return false;
        },
        1);
    {
        SlowEventRounds slow(50);
        ASSERT_TRUE(program.clickUntilStatus(Btn_Search, searchDone(kFiles)));
    }
    typing.disconnect();
    ASSERT_TRUE(typedWhileSearching) << "the search ended before the text was typed";
    for (const Text& entry : entries(program)) {
        ASSERT_EQ(entry.rfind(textFromUtf8(root.at("listed/")), 0), 0u) << utf8FromText(entry);
    }

    program.activate(Opt_AddExt);
    program.type(Txt_Ext, "bak");
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationDone));
    EXPECT_EQ(filesOf(root.at("listed")), withBak(listedBefore));
    EXPECT_EQ(filesOf(root.at("typed")), typedBefore);
}

// Another process exchanges the listed folder with another one (renameat2 RENAME_EXCHANGE) as
// fast as it can while the run goes on: the run renames the listed files in the folder they were
// listed in, wherever that folder now is, or it renames nothing; never a file of the other one.
TEST(GtkListedFolder, AFolderExchangedDuringTheRunNeverHasItsFilesRenamed) {
    constexpr int kFiles = 2000;
    constexpr int kTrials = 4;
    std::set<std::string> outcomes;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(trial);
        TempFolder root;
        fill(root, "listed", kFiles, "listed ");
        fill(root, "other", kFiles, "other ");
        const ino_t listedInode = inodeOf(root.at("listed"));
        const auto listedBefore = filesOf(root.at("listed"));
        const auto otherBefore = filesOf(root.at("other"));

        Program program;
        program.type(Txt_Path, root.at("listed"));
        ASSERT_TRUE(program.clickUntilStatus(Btn_Search, searchDone(kFiles)));
        program.activate(Opt_AddExt);
        program.type(Txt_Ext, "bak");

        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const std::string a = root.at("listed"), b = root.at("other");
        const pid_t exchanger = ::fork();
        ASSERT_GE(exchanger, 0);
        if (exchanger == 0) {
            bool told = false;
            for (;;) {
                if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 &&
                    !told) {
                    told = ::write(ready[1], "x", 1) == 1;
                }
            }
        }
        ::close(ready[1]);
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        // The click reaches the handler after the button's press animation; the exchanges go on
        // until the run has ended.
        program.activate(Btn_Start);
        const bool ended = pumpUntil([&] {
            const Text status = program.statusText();
            return status == texts::kOperationDone || status == texts::kOperationFailed;
        });
        ::kill(exchanger, SIGKILL);
        ::waitpid(exchanger, nullptr, 0);
        ASSERT_TRUE(ended) << utf8FromText(program.statusText());
        const Text status = program.statusText();
        // The listed folder is wherever its inode is now.
        const bool moved = inodeOf(root.at("listed")) != listedInode;
        const std::string listedNow = moved ? root.at("other") : root.at("listed");
        const std::string otherNow = moved ? root.at("listed") : root.at("other");
        EXPECT_EQ(filesOf(otherNow), otherBefore) << "a file of the other folder was touched";
        if (status == texts::kOperationDone) {
            EXPECT_EQ(filesOf(listedNow), withBak(listedBefore));
            outcomes.insert("done");
        } else {
            EXPECT_EQ(filesOf(listedNow), listedBefore);
            EXPECT_EQ(program.shown(Txt_Path), "");
            outcomes.insert("refused");
        }
    }
    // Not a check of the program: shows which outcomes the exchanges met.
    std::string seen;
    for (const std::string& outcome : outcomes) {
        seen += " " + outcome;
    }
    RecordProperty("outcomes", seen);
}

TEST(GtkListedFolder, AReplacementThatMakesAPathIntoASubFolderIsRefusedAtThatEntry) {
    TempFolder root;
    root.folder("in");
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
        root.file(std::string("in/") + name, name);
    }
    root.folder("in/sub");
    root.file("in/sub/s.txt", "inner");
    Program program;
    program.type(Txt_Path, root.at("in"));
    ASSERT_TRUE(program.clickUntilStatus(Btn_Search, searchDone(3)));
    const std::vector<Text> listed = entries(program);
    program.activate(Opt_ReplaceStr);
    program.type(Txt_Replace1, "2.txt");
    program.type(Txt_Replace2, "sub/s.txt");
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationDone));
    const std::vector<Text> replaced = entries(program);
    const auto at =
        std::find(replaced.begin(), replaced.end(), textFromUtf8(root.at("in/sub/s.txt")));
    ASSERT_NE(at, replaced.end());
    const std::size_t refusedAt = static_cast<std::size_t>(at - replaced.begin());

    program.activate(Opt_AddExt);
    program.type(Txt_Ext, "bak");
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationFailed));
    EXPECT_EQ(filesIn(root.at("in/sub")), std::vector<std::string>{"s.txt"});
    EXPECT_EQ(contentsOf(root.at("in/sub/s.txt")), "inner");
    // The entries before it were renamed, the refused one and those after it were not.
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const std::string path = utf8FromText(listed[i]);
        struct stat status;
        EXPECT_EQ(::lstat((path + ".bak").c_str(), &status) == 0, i < refusedAt) << path;
        EXPECT_EQ(::lstat(path.c_str(), &status) == 0, i >= refusedAt) << path;
    }
}

// Another program removes the listed folder after the search and makes it again with files of
// the same names, and the file system gives it the listed folder's inode number: the run renames
// none of them.
TEST(GtkListedFolder, AFolderMadeAgainUnderTheListedFoldersInodeNumberHasNoFileRenamed) {
    TempFolder root;
    fill(root, "in", 3, "listed ");
    Program program;
    program.type(Txt_Path, root.at("in"));
    ASSERT_TRUE(program.clickUntilStatus(Btn_Search, searchDone(3)));
    if (!posix::remakeUnderItsNumber(root, "in", filesIn(root.at("in")))) {
        GTEST_SKIP() << "this file system gave no new folder the removed folder's inode number";
    }
    const auto before = filesOf(root.at("in"));
    program.activate(Opt_AddExt);
    program.type(Txt_Ext, "bak");
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationFailed));
    EXPECT_EQ(program.shown(Txt_Path), "");
    EXPECT_EQ(filesOf(root.at("in")), before);
}

// Another program saves z.txt in the listed folder after the search; a replacement turns the
// entry of a.txt into z.txt's path. The run is refused at that entry: z.txt was never listed.
TEST(GtkListedFolder, ANameTheSearchDidNotListIsRefusedAtItsEntry) {
    TempFolder root;
    root.folder("in");
    root.file("in/a.txt", "alpha");
    root.file("in/b.txt", "beta");
    Program program;
    program.type(Txt_Path, root.at("in"));
    ASSERT_TRUE(program.clickUntilStatus(Btn_Search, searchDone(2)));
    root.file("in/z.txt", "saved later");
    const auto before = filesOf(root.at("in"));
    program.activate(Opt_ReplaceStr);
    program.type(Txt_Replace1, "a.txt");
    program.type(Txt_Replace2, "z.txt");
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationDone));
    const std::vector<Text> replaced = entries(program);
    const auto at = std::find(replaced.begin(), replaced.end(), textFromUtf8(root.at("in/z.txt")));
    ASSERT_NE(at, replaced.end());
    const std::size_t refusedAt = static_cast<std::size_t>(at - replaced.begin());

    program.activate(Opt_AddExt);
    program.type(Txt_Ext, "bak");
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationFailed));
    EXPECT_EQ(program.shown(Txt_Path), "");
    auto expected = before;
    if (refusedAt == 1) {
        // b.txt's entry came first in the listing and was renamed before the refusal.
        expected["b.txt.bak"] = expected["b.txt"];
        expected.erase("b.txt");
    }
    EXPECT_EQ(filesOf(root.at("in")), expected);
}

// The folder texts users type, each leading to root/in: a.txt becomes a.txt.bak and nothing
// else changes; the entries keep the text as typed.
TEST(GtkListedFolder, EveryTypedFormOfTheFolderRenamesExactlyTheListedFile) {
    struct Case {
        const char* what;
        const char* current;  // the current folder under the root; nullptr: leave it
        std::string (*folder)(const TempFolder& root);
    };
    const Case cases[] = {
        {"absolute, without the final /", nullptr, [](const TempFolder& r) { return r.at("in"); }},
        {"a doubled /", nullptr, [](const TempFolder& r) { return r.path() + "//in/"; }},
        {"through . and a sub-folder's ..", nullptr,
         [](const TempFolder& r) { return r.at("./in/sub/.."); }},
        {"through a link to the folder", nullptr,
         [](const TempFolder& r) { return r.at("link-to-in"); }},
        {"./ in the folder itself", "in", [](const TempFolder&) { return std::string("./"); }},
        {"relative with ..", "in/sub", [](const TempFolder&) { return std::string("../../in"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        root.folder("in");
        root.file("in/a.txt", "alpha");
        root.folder("in/sub");
        root.file("in/sub/inner.txt", "inner");
        root.file("outside.txt", "outside");
        root.link("link-to-in", "in");
        std::optional<CurrentFolder> current;
        if (c.current != nullptr) {
            current.emplace(root.at(c.current));
        }
        const std::string folder = c.folder(root);
        Program program;
        program.type(Txt_Path, folder);
        ASSERT_TRUE(program.clickUntilStatus(Btn_Search, searchDone(1)));
        const std::string typed = folder.back() == '/' ? folder : folder + "/";
        EXPECT_EQ(entries(program), std::vector<Text>{textFromUtf8(typed + "a.txt")});
        program.activate(Opt_AddExt);
        program.type(Txt_Ext, "bak");
        ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationDone));
        EXPECT_EQ(filesIn(root.at("in")), std::vector<std::string>{"a.txt.bak"});
        EXPECT_EQ(contentsOf(root.at("in/a.txt.bak")), "alpha");
        EXPECT_EQ(filesIn(root.at("in/sub")), std::vector<std::string>{"inner.txt"});
        EXPECT_EQ(contentsOf(root.at("outside.txt")), "outside");
    }
}

}  // namespace
}  // namespace tarvane::gtk::testing
