// Measures how many saved versions the Linux rename's link fallback loses while another thread
// saves the same file by write-temp-then-rename(2): the old fallback (link, then an unconditional
// unlink), an unlink after a check of the old name, and renameInPlace. Linux only; a plain program.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/Failure.h"
#include "platform/posix/Rename.h"

namespace tarvane::posix {
namespace {

using Clock = std::chrono::steady_clock;

// Returns true when the rename reports success.
using RenameWay = std::function<bool(const std::string& from, const std::string& to)>;

// The fallback as it was: nothing checks what the old name names when it is unlinked.
bool linkThenUnlink(const std::string& from, const std::string& to) {
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
        return false;
    }
    if (::unlink(from.c_str()) != 0) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

bool sameObject(const std::string& a, const std::string& b) {
    struct stat first;
    struct stat second;
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The old name unlinked only after a check that it names the linked file: the check and the
// unlink are two lookups of the name, with a window between them.
bool linkCheckThenUnlink(const std::string& from, const std::string& to) {
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
        return false;
    }
    if (sameObject(from, to) && ::unlink(from.c_str()) == 0) {
        return true;
    }
    ::unlink(to.c_str());
    return false;
}

RenameWay throughRenameInPlace(RenameStrategy strategy) {
    return [strategy](const std::string& from, const std::string& to) {
        try {
            renameInPlace(textFromUtf8(from), textFromUtf8(to), strategy);
            return true;
        } catch (const Failure&) {
            return false;
        }
    };
}

void writeFile(const std::string& path, const std::string& contents) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 ||
        ::write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
        std::perror(path.c_str());
        std::exit(2);
    }
    ::close(fd);
}

std::string readFile(const std::string& path) {
    std::string contents;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return contents;
    }
    char buffer[256];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return contents;
}

void spinFor(std::chrono::nanoseconds delay) {
    const auto until = Clock::now() + delay;
    while (Clock::now() < until) {
    }
}

struct Result {
    int lost = 0;           // the saved version under neither name afterwards
    int renamed = 0;        // the rename reported success
    int strays = 0;         // trials that left an entry other than the two names
    double meanMicros = 0;  // the rename's own time
};

// One saver thread for all trials: at each trial's start signal it waits a random delay and
// saves by rename(2) of a prepared temporary file over the old name, while this thread renames
// the old name away. The delays spread the save over `spread`, which should cover the whole
// time the rename takes. Without `save`, no save happens: the rename's own time.
Result runTrials(const std::string& folder, const RenameWay& rename, int trials,
                 std::chrono::nanoseconds spread, bool save = true) {
    const std::string doc = folder + "/doc";
    const std::string bak = folder + "/doc.bak";
    const std::string temp = folder + "/doc.saving";
    std::atomic<int> started{0};
    std::atomic<int> saved{0};
    std::vector<std::chrono::nanoseconds> delays(static_cast<std::size_t>(trials));
    std::mt19937 random(1234);
    std::uniform_int_distribution<long long> pick(0, spread.count());
    for (auto& delay : delays) {
        delay = std::chrono::nanoseconds(pick(random));
    }
    std::thread saver([&] {
        for (int trial = 1; trial <= trials; ++trial) {
            while (started.load(std::memory_order_acquire) < trial) {
            }
            spinFor(delays[static_cast<std::size_t>(trial - 1)]);
            if (save && ::rename(temp.c_str(), doc.c_str()) != 0) {
                std::perror("save");
                std::exit(2);
            }
            saved.store(trial, std::memory_order_release);
        }
    });

    Result result;
    double micros = 0;
    for (int trial = 1; trial <= trials; ++trial) {
        const std::string version = "saved version " + std::to_string(trial);
        writeFile(doc, "old version " + std::to_string(trial));
        if (save) {
            writeFile(temp, version);
        }
        started.store(trial, std::memory_order_release);
        const auto start = Clock::now();
        if (rename(doc, bak)) {
            ++result.renamed;
        }
        micros += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        while (saved.load(std::memory_order_acquire) < trial) {
        }
        if (save && readFile(doc) != version && readFile(bak) != version) {
            ++result.lost;
        }
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "doc" && name != "doc.bak") {
                std::filesystem::remove(entry.path());
                ++entries;
            }
        }
        result.strays += entries > 0 ? 1 : 0;
        ::unlink(doc.c_str());
        ::unlink(bak.c_str());
    }
    saver.join();
    result.meanMicros = micros / trials;
    return result;
}

}  // namespace
}  // namespace tarvane::posix

int main(int argc, char** argv) {
    using namespace tarvane::posix;
    const char* root = argc > 1 ? argv[1] : "/dev/shm";
    const int trials = argc > 2 ? std::atoi(argv[2]) : 20000;
    std::string pattern = std::string(root) + "/tarvane-race-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string folder = pattern;

    const struct {
        const char* name;
        RenameWay way;
    } ways[] = {
        {"link + unlink (old fallback)", linkThenUnlink},
        {"link + checked unlink", linkCheckThenUnlink},
        {"renameInPlace, link fallback", throughRenameInPlace(RenameStrategy::kLinkThenUnlink)},
        {"renameInPlace, link by name", throughRenameInPlace(RenameStrategy::kLinkByName)},
        {"renameInPlace, renameat2", throughRenameInPlace(RenameStrategy::kNoReplace)},
    };
    std::printf("%s, %d trials each; the save's moment spread over twice the rename's own time\n",
                root, trials);
    std::printf("%-32s %8s %8s %8s %10s %10s\n", "way", "lost", "renamed", "strays", "alone us",
                "raced us");
    for (const auto& way : ways) {
        const Result alone = runTrials(folder, way.way, 500, std::chrono::nanoseconds(0), false);
        const auto spread =
            std::chrono::nanoseconds(static_cast<long long>(alone.meanMicros * 2000.0) + 1000);
        const Result result = runTrials(folder, way.way, trials, spread);
        std::printf("%-32s %8d %8d %8d %10.2f %10.2f\n", way.name, result.lost, result.renamed,
                    result.strays, alone.meanMicros, result.meanMicros);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
