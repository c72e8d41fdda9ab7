// Measures renameInPlace, and the whole add-extension run over a window of listed entries, beside
// the bare renameat2(RENAME_NOREPLACE) loop they are built on, over a folder of 1,000 to 32,767
// files on tmpfs and on the disk. Linux only; the window is the in-memory one.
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
#include <memory>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "operations/AddExt.h"
#include "platform/model/Clock.h"
#include "platform/model/CommonDialogs.h"
#include "platform/model/Shell.h"
#include "platform/model/Toolkit.h"
#include "platform/posix/Files.h"
#include "platform/posix/Rename.h"
#include "window/Frm_Main.h"

namespace tarvane::posix {
namespace {

const char* const kRoots[] = {"/dev/shm", "/tmp"};

// A temporary folder of `count` empty files, with each file's old and new path both as the
// kernel's bytes and as the program's text, as the add-extension run builds it.
class BenchFolder {
  public:
    BenchFolder(const std::string& root, int count) {
        std::string pattern = root + "/tarvane-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            m_error = "mkdtemp: " + std::string(std::strerror(errno));
            return;
        }
        m_path = pattern;
        const Text folderText = textFromUtf8(m_path + "/");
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

    // Seconds for the add-extension run: every entry of the window's list renamed to entry +
    // "." + the extension box, through the file layer.
    double timeAddExt() {
        if (!m_window) {
            m_window = std::make_unique<AddExtWindow>(m_oldTexts);
        }
        const auto start = std::chrono::steady_clock::now();
        m_window->run();
        const double taken = seconds(start);
        if (m_window->status() != u"操作完成！") {
            m_error = "the add-extension run failed";
        }
        return taken;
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
    // The main window on the in-memory toolkit, its list holding the folder's entries and its
    // extension box "bak", over the real file layer.
    class AddExtWindow {
      public:
        explicit AddExtWindow(const std::vector<Text>& entries) {
            m_main.start();
            for (const Text& entry : entries) {
                m_main.appendEntry(entry);
            }
            m_main.setText(TextBox::Extension, u"bak");
        }
        void run() { runAddExt(m_main, m_files); }
        Text status() { return m_toolkit.control(lbl_State).text; }

      private:
        model::FailureSwitch m_failures;
        model::Toolkit m_toolkit{m_failures};
        Files m_files;
        model::Clock m_clock;
        model::Shell m_shell;
        model::CommonDialogs m_dialogs;
        Frm_Main m_main{Platform{m_toolkit, m_files, m_clock, m_shell, m_dialogs}};
    };

    static double seconds(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    std::string m_path;
    std::string m_error;
    std::vector<std::string> m_oldBytes;
    std::vector<std::string> m_newBytes;
    std::vector<Text> m_oldTexts;
    std::vector<Text> m_newTexts;
    std::unique_ptr<AddExtWindow> m_window;
};

// One iteration renames the whole folder three ways, the bare loop first and last in turn so
// that it does not always meet the warmer cache. The manual time is renameInPlace's; the
// counters put the three side by side per rename: "ratio" is renameInPlace over the bare loop,
// "addext_ratio" the add-extension run over the bare loop.
void renameFolder(benchmark::State& state) {
    const std::string root = kRoots[state.range(0)];
    const int count = static_cast<int>(state.range(1));
    state.SetLabel(root);
    BenchFolder folder(root, count);
    double bare = 0;
    double inPlace = 0;
    double addExt = 0;
    bool bareFirst = true;
    for (auto _ : state) {
        double bareRun = 0;
        double inPlaceRun = 0;
        double addExtRun = 0;
        if (bareFirst) {
            bareRun = folder.timeBareLoop();
            folder.restore();
        }
        inPlaceRun = folder.timeRenameInPlace();
        folder.restore();
        addExtRun = folder.timeAddExt();
        folder.restore();
        if (!bareFirst) {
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
        addExt += addExtRun;
        state.SetIterationTime(inPlaceRun);
    }
    const double renames = static_cast<double>(state.iterations()) * count;
    if (renames > 0 && bare > 0) {
        state.counters["bare_ns"] = bare / renames * 1e9;
        state.counters["inplace_ns"] = inPlace / renames * 1e9;
        state.counters["ratio"] = inPlace / bare;
        state.counters["addext_ns"] = addExt / renames * 1e9;
        state.counters["addext_ratio"] = addExt / bare;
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
