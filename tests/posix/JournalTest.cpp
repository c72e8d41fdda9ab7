// The journal and the undo over real folders and a real state folder: a run and its undo leave
// the tree as it was, each file another program changed stops the undo there, an unusable state
// folder changes nothing of the run; and runs and undoes of thousands of files killed (SIGKILL)
// at random moments, each followed by a new process's undo, which leaves every file under its old
// name with its own inode and nothing else changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/ModelProgram.h"
#include "base/Texts.h"
#include "operations/JournalFormat.h"
#include "platform/posix/Files.h"
#include "platform/posix/StateStore.h"
#include "platform/posix/SystemFailure.h"
#include "tests/posix/CheckCall.h"
#include "tests/posix/ProgramText.h"
#include "tests/posix/RemadeFolder.h"
#include "tests/posix/TempFolder.h"

extern char** environ;

namespace tarvane::posix {
namespace {

namespace fs = std::filesystem;

// Another program makes an empty file at `path`, or opens the one there.
void createEmpty(const std::string& path) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    check(fd >= 0, "create " + path);
    ::close(fd);
}

// Every entry under a folder by relative path: its kind, inode and size. A rename back keeps all
// three; anything else that changed shows.
std::map<std::string, std::string> treeOf(const std::string& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat info;
        check(::lstat(entry.path().c_str(), &info) == 0, "lstat " + entry.path().string());
        entries[entry.path().lexically_relative(root).string()] =
            std::to_string(info.st_mode & S_IFMT) + ":" + std::to_string(info.st_ino) + ":" +
            std::to_string(info.st_size);
    }
    return entries;
}

// What differs between two trees, the first few of it.
std::string differences(const std::map<std::string, std::string>& now,
                        const std::map<std::string, std::string>& before) {
    std::string out;
    int shown = 0;
    for (const auto& [path, what] : before) {
        const auto found = now.find(path);
        if ((found == now.end() || found->second != what) && shown++ < 5) {
            out += " missing or changed: " + path;
        }
    }
    for (const auto& [path, what] : now) {
        if (before.count(path) == 0 && shown++ < 10) {
            out += " new: " + path;
        }
    }
    return out;
}

std::string statusOf(const Text& text) {
    return utf8FromText(text);
}

// One start of the program in this process: the real file layer and state folder, the
// in-memory toolkit.
struct Program {
    explicit Program(const std::string& stateFolder) : state(stateFolder) { main.start(); }

    void addExtension(const std::string& folder, TextView extension) {
        search(folder);
        start(extension);
    }
    void search(const std::string& folder) {
        toolkit.type(Txt_Path, programText(folder));
        toolkit.click(Btn_Search);
    }
    void start(TextView extension) {
        toolkit.click(Opt_AddExt);
        toolkit.type(Txt_Ext, extension);
        toolkit.click(Btn_Start);
    }
    void undo() { ((WindowEvents&)main).onUndo(); }
    Text status() const { return toolkit.control(lbl_State).text; }

    // The model program over the real file layer and state folder.
    Files files;
    StateStore state;
    ModelProgram program{{.files = &files, .state = &state}};
    model::Toolkit& toolkit = program.toolkit;
    Frm_Main& main = program.window;
};

Text undoDone(long long files) {
    return Text(texts::kUndoDonePrefix) + decimal(files) + texts::kUndoDoneSuffix;
}

Text undoFailed(TextView what, TextView where) {
    return Text(texts::kUndoFailedPrefix) + Text(what) + texts::kUndoFailedBetween + Text(where) +
           texts::kUndoFailedSuffix;
}

// A folder of files with names of every kind, a folder inside it and a link.
void fillFolder(const TempFolder& root, const std::string& folder) {
    root.folder(folder);
    for (const std::string name :
         {"a.jpg", "b c.txt", "back\\slash", "\xff\xfe stray", "照片", ".hidden", "noext"}) {
        root.file(folder + "/" + name, "contents of " + name);
    }
    root.folder(folder + "/sub");
    root.file(folder + "/sub/inner", "inner");
    root.link(folder + "/link", "a.jpg");
}

TEST(JournalOverRealFolders, ARunAndItsUndoLeaveTheTreeAsItWas) {
    TempFolder root;
    fillFolder(root, "photos");
    const auto before = treeOf(root.at("photos"));
    Program program(root.at("state"));
    program.addExtension(root.at("photos"), u"bak");
    ASSERT_EQ(program.status(), texts::kOperationDone);
    EXPECT_EQ(treeOf(root.at("photos")).count("link.bak"), 1u);
    // The journal is the user's alone.
    ASSERT_EQ(fs::directory_entry(root.at("state")).is_directory(), true);
    struct stat info;
    check(::stat(root.at("state").c_str(), &info) == 0, "stat");
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const auto journals = StateStore(root.at("state")).list();
    ASSERT_EQ(journals.size(), 1u);
    check(::stat(root.at("state/" + utf8FromText(journals[0].name)).c_str(), &info) == 0, "stat");
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Another start undoes it.
    Program later(root.at("state"));
    later.undo();
    EXPECT_EQ(statusOf(later.status()), statusOf(undoDone(8)));
    EXPECT_EQ(treeOf(root.at("photos")), before) << differences(treeOf(root.at("photos")), before);
}

// Another program changes "b c.txt.bak" after the run; the undo gives back what the run renamed
// after it (the run renamed in the kernel's order) and stops there.
// An undo that stopped at a file: every file renamed after it has its old name back (the one it
// had in `changed` without ".bak"), it and the ones before it are as they were in `changed`.
void expectGivenBackAfterTheStop(const std::map<std::string, std::string>& now,
                                 const std::map<std::string, std::string>& changed) {
    for (const auto& [path, what] : changed) {
        if (path.size() > 4 && path.substr(path.size() - 4) == ".bak" && now.count(path) == 0) {
            ASSERT_EQ(now.count(path.substr(0, path.size() - 4)), 1u) << path;
            EXPECT_EQ(now.at(path.substr(0, path.size() - 4)), what) << path;
        } else {
            EXPECT_EQ(now.count(path), 1u) << path;
        }
    }
    EXPECT_EQ(now.size(), changed.size());
}

TEST(JournalOverRealFolders, AnUndoStopsAtTheFileAnotherProgramChanged) {
    const struct {
        const char* what;
        std::function<void(const std::string& folder)> change;
        const char16_t* reason;
    } cases[] = {
        {"renamed again",
         [](const std::string& f) {
             check(::rename((f + "/b c.txt.bak").c_str(), (f + "/moved").c_str()) == 0, "rename");
         },
         texts::kRenamedFileGone},
        // Saved over by rename(2), as editors save: the new file is made while the renamed one
        // still exists, so it has an inode of its own. (A file made after the renamed one was
        // removed may be given its inode number again, and then passes for it.)
        {"replaced by another file",
         [](const std::string& f) {
             createEmpty(f + "/saved");
             check(::rename((f + "/saved").c_str(), (f + "/b c.txt.bak").c_str()) == 0, "rename");
         },
         texts::kNotTheRenamedFile},
        {"its old name taken", [](const std::string& f) { createEmpty(f + "/b c.txt"); },
         texts::kOldNameTaken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        fillFolder(root, "photos");
        Program program(root.at("state"));
        program.addExtension(root.at("photos"), u"bak");
        ASSERT_EQ(program.status(), texts::kOperationDone);
        c.change(root.at("photos"));
        const auto changed = treeOf(root.at("photos"));
        program.undo();
        EXPECT_EQ(statusOf(program.status()),
                  statusOf(undoFailed(c.reason, programText(root.at("photos/b c.txt.bak")))));
        expectGivenBackAfterTheStop(treeOf(root.at("photos")), changed);
    }
}

// Another program removes the renamed "b c.txt.bak" and makes a new file there, which the file
// system gives the removed file's inode number (ext4 does so at once; where it does not, files
// are made until it does). The new file passes no check by device and inode alone: its birth
// time tells it apart, so the undo stops at it and leaves it as it is.
TEST(JournalOverRealFolders, AnUndoStopsAtANewFileGivenTheRenamedFilesInodeNumber) {
    TempFolder root;
    fillFolder(root, "photos");
    root.folder("aside");
    Program program(root.at("state"));
    program.addExtension(root.at("photos"), u"bak");
    ASSERT_EQ(program.status(), texts::kOperationDone);
    const std::string renamed = root.at("photos/b c.txt.bak");
    struct stat info;
    check(::lstat(renamed.c_str(), &info) == 0, "lstat");
    const ino_t inode = info.st_ino;
    check(::unlink(renamed.c_str()) == 0, "unlink");
    bool reused = false;
    for (int attempt = 0; attempt < 200 && !reused; ++attempt) {
        const int fd = ::open(renamed.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        check(fd >= 0, "create");
        check(::write(fd, "foreign", 7) == 7, "write");
        check(::fstat(fd, &info) == 0, "fstat");
        ::close(fd);
        reused = info.st_ino == inode;
        if (!reused) {
            // Kept, so that the next file is given another number.
            check(
                ::rename(renamed.c_str(), root.at("aside/" + std::to_string(attempt)).c_str()) == 0,
                "rename");
        }
    }
    if (!reused) {
        GTEST_SKIP() << "this file system gave no new file the removed file's inode number";
    }
    const auto changed = treeOf(root.at("photos"));
    program.undo();
    EXPECT_EQ(statusOf(program.status()),
              statusOf(undoFailed(texts::kNotTheRenamedFile, programText(renamed))));
    const auto now = treeOf(root.at("photos"));
    expectGivenBackAfterTheStop(now, changed);
    ASSERT_EQ(now.count("b c.txt.bak"), 1u);
    EXPECT_EQ(now.at("b c.txt.bak"), changed.at("b c.txt.bak"));
    EXPECT_EQ(now.count("b c.txt"), 0u);
    std::ifstream kept(renamed);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "foreign");
}

TEST(JournalOverRealFolders, AFolderMovedAwayOrExchangedIsRefusedWithNothingTouched) {
    for (const bool exchange : {false, true}) {
        SCOPED_TRACE(exchange ? "exchanged" : "moved away");
        TempFolder root;
        fillFolder(root, "photos");
        root.folder("other");
        Program program(root.at("state"));
        program.addExtension(root.at("photos"), u"bak");
        if (exchange) {
            check(::renameat2(AT_FDCWD, root.at("photos").c_str(), AT_FDCWD,
                              root.at("other").c_str(), RENAME_EXCHANGE) == 0,
                  "exchange");
        } else {
            check(::rename(root.at("photos").c_str(), root.at("moved").c_str()) == 0, "rename");
        }
        const auto changed = treeOf(root.path());
        program.undo();
        EXPECT_EQ(
            statusOf(program.status()),
            statusOf(undoFailed(exchange ? Text(texts::kFolderReplaced) : systemMessage(ENOENT),
                                programText(root.at("photos/")))));
        EXPECT_EQ(treeOf(root.path()), changed);
    }
}

// The listed or renamed folder removed and made again under its text with the same names, and
// given its inode number: none of its files was listed or renamed, neither the run nor the undo
// renames any of them.
TEST(JournalOverRealFolders, AFolderMadeAgainUnderTheSameInodeNumberIsRefused) {
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "the undo after the run" : "the run after the search");
        TempFolder root;
        fillFolder(root, "photos");
        Program program(root.at("state"));
        program.search(root.at("photos"));
        if (undo) {
            program.start(u"bak");
            ASSERT_EQ(program.status(), texts::kOperationDone);
        }
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root.at("photos"))) {
            names.push_back(entry.path().filename().string());
        }
        if (!remakeUnderItsNumber(root, "photos", names)) {
            GTEST_SKIP() << "this file system gave no new folder the removed folder's inode number";
        }
        const auto changed = treeOf(root.at("photos"));
        if (undo) {
            program.undo();
            EXPECT_EQ(
                statusOf(program.status()),
                statusOf(undoFailed(texts::kFolderReplaced, programText(root.at("photos/")))));
        } else {
            program.start(u"bak");
            EXPECT_EQ(program.status(), texts::kOperationFailed);
        }
        EXPECT_EQ(treeOf(root.at("photos")), changed)
            << differences(treeOf(root.at("photos")), changed);
    }
}

TEST(JournalOverRealFolders, AStateFolderThatCannotBeMadeLeavesTheRunAsItIs) {
    TempFolder root;
    fillFolder(root, "photos");
    root.file("plain");
    Program program(root.at("plain/state"));
    const auto before = treeOf(root.at("photos"));
    program.addExtension(root.at("photos"), u"bak");
    EXPECT_EQ(program.status(), texts::kOperationDone);
    EXPECT_EQ(treeOf(root.at("photos")).size(), before.size());
    EXPECT_EQ(treeOf(root.at("photos")).count("a.jpg.bak"), 1u);
    program.undo();
    EXPECT_EQ(program.status(), texts::kNothingToUndo);
}

// A child process of journal_child, its output read at its end.
class Child {
  public:
    explicit Child(const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(TARVANE_JOURNAL_CHILD));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        int out[2];
        check(::pipe2(out, O_CLOEXEC) == 0, "pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];
        errno = spawned;
        check(spawned == 0, "spawn journal_child");
    }
    ~Child() {
        if (m_pid > 0) {
            kill();
        }
        ::close(m_out);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits for the end; the status line it printed, or nothing when it did not end by itself.
    std::optional<std::string> wait() {
        std::string output;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(m_out, buffer, sizeof buffer)) > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        }
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return std::nullopt;
        }
        while (!output.empty() && output.back() == '\n') {
            output.pop_back();
        }
        return output;
    }
    void kill() {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

  private:
    pid_t m_pid = -1;
    int m_out = -1;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int trialsOfEachKind() {
    const char* asked = std::getenv("TARVANE_KILL_TRIALS");
    return asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 200;
}

std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing)) {
        names.insert(entry.path().string());
    }
    return names;
}

// What a killed run had left in its journal: the file that was not there before it.
enum class Left { NoJournal, PlanOnly, SomeRecords, Ended };

Left leftBy(const std::string& stateFolder, const std::set<std::string>& before) {
    std::string made;
    for (const std::string& name : filesIn(stateFolder)) {
        if (before.count(name) == 0) {
            made = name;
        }
    }
    if (made.empty()) {
        return Left::NoJournal;
    }
    std::ifstream in(made, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto contents =
        journal::readJournal(std::as_bytes(std::span(bytes.data(), bytes.size())));
    if (!contents) {
        return Left::NoJournal;
    }
    if (contents->end) {
        return Left::Ended;
    }
    return contents->records[0] ? Left::SomeRecords : Left::PlanOnly;
}

// Runs of 2,000 to 20,000 files and their undoes, each process killed at a moment drawn at
// random over how long it takes, then a new process's undo: the tree must be as it was. The
// moments are drawn over each folder's own times, measured first, so that the kills fall before,
// in and after the work on any machine.
TEST(JournalKill, RunsAndUndoesKilledAtRandomMomentsAreUndoneToTheLastFile) {
    // In tmpfs where there is one: a kill keeps what the kernel has whatever the file system,
    // and the trials go faster there.
    if (::access("/dev/shm", W_OK) == 0) {
        ::setenv("TMPDIR", "/dev/shm", 1);
    }
    const TempFolder root;
    ::setenv("XDG_STATE_HOME", root.at("state").c_str(), 1);
    const std::string state = root.at("state/tarvane");
    const int sizes[] = {2000, 3000, 5000, 20000};
    std::vector<std::string> folders;
    std::vector<std::map<std::string, std::string>> before;
    for (int size : sizes) {
        const std::string name = "f" + std::to_string(size);
        root.folder(name);
        for (int i = 0; i < size; ++i) {
            char file[64];
            std::snprintf(file, sizeof file, "/IMG_%06d.jpg", i);
            root.file(name + file);
        }
        root.file(name + "/\xff stray");
        root.folder(name + "/sub");
        folders.push_back(root.at(name));
        before.push_back(treeOf(folders.back()));
    }
    auto expectAsBefore = [&](std::size_t f, const std::string& what) {
        const auto now = treeOf(folders[f]);
        ASSERT_EQ(now, before[f]) << what << ":" << differences(now, before[f]);
    };

    // How long each folder's run and undo take here, measured once.
    std::vector<double> runTime, undoTime;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(Child({"run", folders[f] + "/", "bak"}).wait(), statusOf(texts::kOperationDone));
        runTime.push_back(secondsSince(start));
        const auto undone = std::chrono::steady_clock::now();
        ASSERT_EQ(Child({"undo"}).wait(), statusOf(undoDone(sizes[f] + 1)));
        undoTime.push_back(secondsSince(undone));
        expectAsBefore(f, "the first undo");
    }

    const unsigned seed = std::random_device()();
    RecordProperty("seed", static_cast<int>(seed));
    std::mt19937 random(seed);
    std::map<Left, int> left;
    const int trials = trialsOfEachKind();
    for (int trial = 0; trial < trials; ++trial) {
        const std::size_t f = static_cast<std::size_t>(trial) % folders.size();
        const double at = std::uniform_real_distribution<double>(0, 1.2 * runTime[f])(random);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", run of " << sizes[f]
                                        << " files killed at " << at << " s");
        const std::set<std::string> journals = filesIn(state);
        {
            Child run({"run", folders[f] + "/", "bak"});
            std::this_thread::sleep_for(std::chrono::duration<double>(at));
            run.kill();
        }
        left[leftBy(state, journals)]++;
        const std::optional<std::string> status = Child({"undo"}).wait();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(status->rfind(statusOf(texts::kUndoDonePrefix), 0) == 0 ||
                    *status == statusOf(texts::kNothingToUndo))
            << *status;
        expectAsBefore(f, "the undo after the kill");
    }
    for (int trial = 0; trial < trials; ++trial) {
        const std::size_t f = static_cast<std::size_t>(trial) % folders.size();
        const double at = std::uniform_real_distribution<double>(0, 1.2 * undoTime[f])(random);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", undo of " << sizes[f]
                                        << " files killed at " << at << " s");
        ASSERT_EQ(Child({"run", folders[f] + "/", "bak"}).wait(), statusOf(texts::kOperationDone));
        {
            Child undo({"undo"});
            std::this_thread::sleep_for(std::chrono::duration<double>(at));
            undo.kill();
        }
        const std::optional<std::string> status = Child({"undo"}).wait();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(status->rfind(statusOf(texts::kUndoDonePrefix), 0) == 0 ||
                    *status == statusOf(texts::kNothingToUndo))
            << *status;
        expectAsBefore(f, "the undo after the killed undo");
    }
    std::printf("killed runs left: no journal %d, a plan alone %d, records %d, an end %d\n",
                left[Left::NoJournal], left[Left::PlanOnly], left[Left::SomeRecords],
                left[Left::Ended]);
    ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace tarvane::posix
