// Measures renameInPlace beside the bare renameat2(RENAME_NOREPLACE) loop it is built on, over
// a folder of 1,000 to 32,767 files on tmpfs and on the disk. Linux only; no window.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/posix/Rename.h"

namespace tarvane::posix {
namespace {

const char* const kRoots[] = {"/dev/shm", "/tmp"};

// A temporary folder of `count` empty files, with each file's old and new path both as the
// kernel's bytes and as the program's text ("\" separators), as the add-extension run builds it.
class BenchFolder {
  public:
    BenchFolder(const std::string& root, int count) {
        std::string pattern = root + "/tarvane-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            m_error = "mkdtemp: " + std::string(std::strerror(errno));
            return;
        }
        m_path = pattern;
        Text folderText = textFromUtf8(m_path + "/");
        std::replace(folderText.begin(), folderText.end(), u'/', u'\\');
        for (int i = 0; i < count; ++i) {
            const std::string name = "file-" + std::to_string(i) + ".dat";
            const std::string path = m_path + "/" + name;
            const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
            if (fd < 0) {
                m_error = "open: " + std::string(std::strerror(errno));
                return;
            }
            ::close(fd);
            m_oldBytes.push_back(path);
            m_newBytes.push_back(path + ".bak");
            m_oldTexts.push_back(folderText + textFromUtf8(name));
            m_newTexts.push_back(m_oldTexts.back() + u".bak");
        }
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::string& error() const { return m_error; }

    // Seconds for the bare loop of system calls.
    double timeBareLoop() {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < m_oldBytes.size(); ++i) {
            if (::renameat2(AT_FDCWD, m_oldBytes[i].c_str(), AT_FDCWD, m_newBytes[i].c_str(),
                            RENAME_NOREPLACE) != 0) {
                m_error = "renameat2: " + std::string(std::strerror(errno));
                break;
            }
        }
        return seconds(start);
    }

    // Seconds for the same renames through renameInPlace, from the program's texts.
    double timeRenameInPlace() {
        const auto start = std::chrono::steady_clock::now();
        try {
            for (std::size_t i = 0; i < m_oldTexts.size(); ++i) {
                renameInPlace(m_oldTexts[i], m_newTexts[i]);
            }
        } catch (const Failure&) {
            m_error = "renameInPlace failed";
        }
        return seconds(start);
    }

    // Gives every file its old name again, outside the timed region.
    void restore() {
        for (std::size_t i = 0; i < m_oldBytes.size(); ++i) {
            if (::renameat2(AT_FDCWD, m_newBytes[i].c_str(), AT_FDCWD, m_oldBytes[i].c_str(),
                            RENAME_NOREPLACE) != 0) {
                m_error = "restore: " + std::string(std::strerror(errno));
                return;
            }
        }
    }

  private:
    static double seconds(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    std::string m_path;
    std::string m_error;
    std::vector<std::string> m_oldBytes;
    std::vector<std::string> m_newBytes;
    std::vector<Text> m_oldTexts;
    std::vector<Text> m_newTexts;
};

// One iteration renames the whole folder both ways, in alternating order so that neither side
// always meets the warmer cache. The manual time is renameInPlace's; the counters put the two
// side by side per rename, and "ratio" is renameInPlace over the bare loop.
void renameFolder(benchmark::State& state) {
    const std::string root = kRoots[state.range(0)];
    const int count = static_cast<int>(state.range(1));
    state.SetLabel(root);
    BenchFolder folder(root, count);
    double bare = 0;
    double inPlace = 0;
    bool bareFirst = true;
    for (auto _ : state) {
        double bareRun = 0;
        double inPlaceRun = 0;
        if (bareFirst) {
            bareRun = folder.timeBareLoop();
            folder.restore();
            inPlaceRun = folder.timeRenameInPlace();
            folder.restore();
        } else {
            inPlaceRun = folder.timeRenameInPlace();
            folder.restore();
            bareRun = folder.timeBareLoop();
            folder.restore();
        }
        if (!folder.error().empty()) {
            state.SkipWithError(folder.error().c_str());
            break;
        }
        bareFirst = !bareFirst;
        bare += bareRun;
        inPlace += inPlaceRun;
        state.SetIterationTime(inPlaceRun);
    }
    const double renames = static_cast<double>(state.iterations()) * count;
    if (renames > 0 && bare > 0) {
        state.counters["bare_ns"] = bare / renames * 1e9;
        state.counters["inplace_ns"] = inPlace / renames * 1e9;
        state.counters["ratio"] = inPlace / bare;
    }
    state.SetItemsProcessed(static_cast<int64_t>(renames));
}

BENCHMARK(renameFolder)
    ->ArgNames({"on_disk", "files"})
    ->ArgsProduct({{0, 1}, {1000, 10000, 32767}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvane::posix
