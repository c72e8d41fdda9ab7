// Times the add-extension run (the real window on the in-memory toolkit, the real Linux file
// layer) with its journal in a real state folder and without one, its undo, posix::HeldFolder
// renames, and mmv and the perl rename beside the bare renameat2 loop and the safe floor, in turns
// within one run, on tmpfs and on the disk. Linux only; depends on no toolkit.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ModelProgram.h"
#include "base/Failure.h"
#include "base/Texts.h"
#include "bench/NoStateFolder.h"
#include "platform/posix/Files.h"
#include "platform/posix/Rename.h"
#include "platform/posix/StateStore.h"
#include "tests/posix/TempFolder.h"
#include "window/Controls.h"

extern char** environ;

namespace tarvane::posix {
namespace {

constexpr int kDefaultRuns = 9;
const char* const kDefaultRoots[] = {"/dev/shm", "/tmp"};
constexpr int kDefaultSizes[] = {1000, 10000, 32767};

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

[[noreturn]] void failPlain(const std::string& what) {
    throw std::runtime_error(what);
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The file system that holds `path`, as the mount table names it (statfs cannot tell ext4 from
// ext2), with its device: "ext4 /dev/vda".
std::string fileSystemOf(const std::string& path) {
    std::error_code error;
    const std::string real = std::filesystem::canonical(path, error).string();
    std::ifstream mounts("/proc/self/mounts");
    std::string line, best = "unknown", bestPoint;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        fields >> device >> point >> type;
        const bool under = real == point || point == "/" ||
                           (real.compare(0, point.size(), point) == 0 && real[point.size()] == '/');
        if (under && point.size() >= bestPoint.size()) {
            bestPoint = point;
            best = type + " " + device;
        }
    }
    return best;
}

// A folder of `count` empty files file-N.dat, the tests' temporary folder made under `root`
// and removed at the end, with the names as the kernel's bytes and as the program's text,
// before and after the renames.
class BenchFolder {
  public:
    BenchFolder(const std::string& root, int count)
        : m_count(count), m_under(root), m_path(m_folder.path()) {
        m_text = m_folder.text();
        m_fd = ::open(m_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0) {
            fail("open " + m_path);
        }
        for (int i = 0; i < count; ++i) {
            const std::string name = "file-" + std::to_string(i) + ".dat";
            const int fd =
                ::openat(m_fd, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0) {
                fail("create " + name);
            }
            ::close(fd);
            m_oldNames.push_back(name);
            m_newNames.push_back(name + ".bak");
            m_oldTexts.push_back(textFromUtf8(name));
            m_newTexts.push_back(m_oldTexts.back() + u".bak");
        }
    }
    ~BenchFolder() { ::close(m_fd); }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    int count() const { return m_count; }
    const std::string& path() const { return m_path; }
    const Text& text() const { return m_text; }
    const std::vector<std::string>& oldNames() const { return m_oldNames; }
    const std::vector<std::string>& newNames() const { return m_newNames; }
    const std::vector<Text>& oldTexts() const { return m_oldTexts; }
    const std::vector<Text>& newTexts() const { return m_newTexts; }

    // Checks that every file has its old name and nothing else is there: what an undo leaves.
    void checkOriginal(const char* contender) const {
        for (const std::string& name : m_oldNames) {
            struct stat status;
            if (::fstatat(m_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                fail(std::string(contender) + " left " + name + " missing");
            }
        }
        if (entries() != m_count) {
            failPlain(std::string(contender) + " left other entries behind");
        }
    }

    // Gives every file its old name back, outside the timed region; this is also the check that
    // the timed contender renamed every file, and nothing else, to name + ".bak".
    void restore(const char* contender) const {
        for (std::size_t i = 0; i < m_oldNames.size(); ++i) {
            if (::renameat2(m_fd, m_newNames[i].c_str(), m_fd, m_oldNames[i].c_str(),
                            RENAME_NOREPLACE) != 0) {
                fail(std::string(contender) + " left " + m_newNames[i] + " missing");
            }
        }
        if (entries() != m_count) {
            failPlain(std::string(contender) + " left other entries behind");
        }
    }

  private:
    int entries() const {
        DIR* stream = ::opendir(m_path.c_str());
        if (stream == nullptr) {
            fail("opendir " + m_path);
        }
        int n = 0;
        while (const dirent* entry = ::readdir(stream)) {
            n += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
        }
        ::closedir(stream);
        return n;
    }

    // Points the temporary folders at `root` before the folder below is made there.
    struct Under {
        explicit Under(const std::string& root) { ::setenv("TMPDIR", root.c_str(), 1); }
    };

    int m_count;
    Under m_under;
    posix::TempFolder m_folder;
    int m_fd = -1;
    std::string m_path;
    Text m_text;
    std::vector<std::string> m_oldNames, m_newNames;
    std::vector<Text> m_oldTexts, m_newTexts;
};

// (a) The main window on the in-memory toolkit over the real file layer, used as a user does:
// the folder typed and searched (not timed), then "添加后缀" with "bak" and "开始操作" (timed).
class AddExtWindow {
  public:
    AddExtWindow(const BenchFolder& folder, tarvane::StateStore& state)
        : m_folder(folder), m_program({.files = &m_files, .state = &state}) {
        m_main.start();
        m_toolkit.click(Opt_AddExt);
        m_toolkit.type(Txt_Ext, u"bak");
    }

    void search() {
        m_toolkit.type(Txt_Path, m_folder.text());
        m_toolkit.click(Btn_Search);
        if (m_main.entryCount() != m_folder.count()) {
            failPlain("the search did not list every file");
        }
    }

    double timeRun() {
        const auto start = std::chrono::steady_clock::now();
        m_toolkit.click(Btn_Start);
        const double taken = seconds(start);
        if (m_toolkit.control(lbl_State).text != texts::kOperationDone) {
            failPlain("the add-extension run failed");
        }
        return taken;
    }

    // The undo of the run before, as the list's menu item runs it.
    double timeUndo() {
        const auto start = std::chrono::steady_clock::now();
        ((WindowEvents&)m_main).onUndo();
        const double taken = seconds(start);
        if (m_toolkit.control(lbl_State).text !=
            Text(texts::kUndoDonePrefix) + decimal(m_folder.count()) + texts::kUndoDoneSuffix) {
            failPlain("the undo failed: " + utf8FromText(m_toolkit.control(lbl_State).text));
        }
        return taken;
    }

  private:
    const BenchFolder& m_folder;
    // The model program over the real file layer and the state folder given.
    Files m_files;
    ModelProgram m_program;
    model::Toolkit& m_toolkit = m_program.toolkit;
    Frm_Main& m_main = m_program.window;
};

// (b) posix::HeldFolder, held once for all the folder's renames, from the program's texts.
double timeHeldFolder(const BenchFolder& folder) {
    const auto start = std::chrono::steady_clock::now();
    HeldFolder held(folder.text());
    for (std::size_t i = 0; i < folder.oldTexts().size(); ++i) {
        held.rename(folder.oldTexts()[i], folder.newTexts()[i]);
    }
    return seconds(start);
}

// (c) The floor: one directory descriptor and renameat2(RENAME_NOREPLACE) per file.
double timeFloor(const BenchFolder& folder) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail("open " + folder.path());
    }
    for (std::size_t i = 0; i < folder.oldNames().size(); ++i) {
        if (::renameat2(fd, folder.oldNames()[i].c_str(), fd, folder.newNames()[i].c_str(),
                        RENAME_NOREPLACE) != 0) {
            fail("renameat2 " + folder.oldNames()[i]);
        }
    }
    ::close(fd);
    return seconds(start);
}

// The same three calls per file that HeldFolder::rename makes (a look at the old name, the rename,
// a look at the new one), with nothing of the program around them: what the checks cost in the
// kernel, apart from the program's own work.
double timeCheckedFloor(const BenchFolder& folder) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail("open " + folder.path());
    }
    for (std::size_t i = 0; i < folder.oldNames().size(); ++i) {
        struct stat before, after;
        const char* oldName = folder.oldNames()[i].c_str();
        const char* newName = folder.newNames()[i].c_str();
        if (::fstatat(fd, oldName, &before, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(before.st_mode) ||
            ::renameat2(fd, oldName, fd, newName, RENAME_NOREPLACE) != 0 ||
            ::fstatat(fd, newName, &after, AT_SYMLINK_NOFOLLOW) != 0 ||
            after.st_ino != before.st_ino || after.st_dev != before.st_dev) {
            fail("checked rename " + folder.oldNames()[i]);
        }
    }
    ::close(fd);
    return seconds(start);
}

// (d) A command run in the folder, timed from the spawn to its exit; it must exit with 0.
double timeCommand(const BenchFolder& folder, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    int status = 0;
    const bool waited = spawned == 0 && ::waitpid(child, &status, 0) == child;
    const double taken = seconds(start);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        errno = spawned;
        fail("spawn " + arguments[0]);
    }
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failPlain(arguments[0] + " did not run to a clean exit");
    }
    return taken;
}

double timeMmv(const BenchFolder& folder) {
    return timeCommand(folder, {"mmv", "*", "#1.bak"});
}

// As `rename 's/$/.bak/' *` would run it, without a shell: every name on the command line.
double timePerlRename(const BenchFolder& folder) {
    std::vector<std::string> arguments{"rename", "s/$/.bak/"};
    arguments.insert(arguments.end(), folder.oldNames().begin(), folder.oldNames().end());
    return timeCommand(folder, arguments);
}

struct Contender {
    const char* name;
    std::function<double()> time;
    std::vector<double> times;
    // An undo leaves the old names itself.
    bool restores = false;
};

// One root and one size: every contender once per round, in an order that moves on by one
// each round, so that each takes every place in turn; every rename undone between turns.
// `only`, when not empty, keeps that one contender (to trace or profile it alone).
void measure(const std::string& root, int count, int runs, const std::string& only) {
    BenchFolder folder(root, count);
    // The journal's folder on the same file system as the renamed one, made as the tests make
    // their temporary folders, removed at the end.
    const posix::TempFolder stateFolder;
    StateStore state(stateFolder.path());
    bench::NoStateFolder none;
    AddExtWindow window(folder, state);
    AddExtWindow bare(folder, none);
    std::vector<Contender> contenders{
        {"addext", [&] { return window.search(), window.timeRun(); }, {}},
        {"nojrnl", [&] { return bare.search(), bare.timeRun(); }, {}},
        {"undo", [&] { return window.search(), window.timeRun(), window.timeUndo(); }, {}, true},
        {"folder", [&] { return timeHeldFolder(folder); }, {}},
        {"floor", [&] { return timeFloor(folder); }, {}},
        {"checked", [&] { return timeCheckedFloor(folder); }, {}},
        {"mmv", [&] { return timeMmv(folder); }, {}},
        {"rename", [&] { return timePerlRename(folder); }, {}},
    };
    if (!only.empty()) {
        std::erase_if(contenders, [&](const Contender& c) { return c.name != only; });
        if (contenders.empty()) {
            failPlain("no contender is called " + only);
        }
    }
    const std::size_t n = contenders.size();
    for (int run = 0; run < runs; ++run) {
        for (std::size_t turn = 0; turn < n; ++turn) {
            Contender& contender = contenders[(turn + static_cast<std::size_t>(run)) % n];
            contender.times.push_back(contender.time());
            if (contender.restores) {
                folder.checkOriginal(contender.name);
            } else {
                folder.restore(contender.name);
            }
        }
    }
    std::vector<double> medians;
    std::printf("%-7d", count);
    for (const Contender& contender : contenders) {
        medians.push_back(median(contender.times));
        std::printf(" %9.2f", medians.back() * 1e3);
    }
    if (n == 1) {
        std::printf(" ms %s\n", contenders[0].name);
        return;
    }
    const double addExt = medians[0], bareRun = medians[1], undo = medians[2], held = medians[3],
                 floor = medians[4], checked = medians[5], mmv = medians[6], perl = medians[7];
    std::printf(" | %6.0f %6.0f | %6.3fx %6.3fx %6.3fx %6.2fx %6.2fx %6.2fx %6.2fx %6.2fx\n",
                addExt / count * 1e9, floor / count * 1e9, addExt / bareRun, undo / addExt,
                addExt / checked, bareRun / checked, addExt / floor, held / floor, addExt / mmv,
                addExt / perl);
}

}  // namespace
}  // namespace tarvane::posix

int main(int argc, char** argv) {
    using namespace tarvane::posix;
    int runs = kDefaultRuns;
    std::string only;
    std::vector<std::string> roots;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--runs=", 0) == 0) {
            runs = std::max(1, std::atoi(argument.c_str() + 7));
        } else if (argument.rfind("--only=", 0) == 0) {
            only = argument.substr(7);
        } else if (argument.rfind("--root=", 0) == 0) {
            roots.push_back(argument.substr(7));
        } else if (std::atoi(argument.c_str()) > 0) {
            sizes.push_back(std::atoi(argument.c_str()));
        } else {
            std::fprintf(
                stderr,
                "usage: rename_bench [--runs=N] [--root=DIR]... [--only=NAME] [files]...\n");
            return 2;
        }
    }
    if (roots.empty()) {
        roots.assign(std::begin(kDefaultRoots), std::end(kDefaultRoots));
    }
    if (sizes.empty()) {
        sizes.assign(std::begin(kDefaultSizes), std::end(kDefaultSizes));
    }
    std::printf("Medians of %d turns each, in ms; per-file ns; ratios of the medians.\n", runs);
    std::printf(
        "addext: the add-extension run in the window, journalled in a state folder on the same\n"
        "file system; nojrnl: the same run without a journal; undo: the undo of the journalled\n"
        "run; folder: posix::HeldFolder held once; floor: bare renameat2(RENAME_NOREPLACE); "
        "checked\n"
        "(the safe floor): fstatat + renameat2 + fstatat bare; mmv '*' '#1.bak' and\n"
        "rename 's/$/.bak/' NAMES..., spawn to exit.\n");
    try {
        for (const std::string& root : roots) {
            std::printf("\n%s (%s)\n", root.c_str(), fileSystemOf(root).c_str());
            std::printf(
                "%-7s %9s %9s %9s %9s %9s %9s %9s %9s | %6s %6s | %7s %7s %7s %7s %7s %7s "
                "%7s %7s\n",
                "files", "addext", "nojrnl", "undo", "folder", "floor", "checked", "mmv", "rename",
                "ns/add", "ns/flr", "add/noj", "und/add", "add/chk", "noj/chk", "add/flr",
                "fld/flr", "add/mmv", "add/ren");
            for (int size : sizes) {
                measure(root, size, runs, only);
                std::fflush(stdout);
            }
        }
    } catch (const tarvane::Failure& failure) {
        std::fprintf(stderr, "rename_bench: a rename failed: %s\n",
                     tarvane::utf8FromText(failure.description()).c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rename_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
