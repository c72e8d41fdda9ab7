// Times renameInPlace, and the add-extension run in the real window with and without its journal,
// beside two bare loops over one folder of files under Wine: MoveFileExW, and the open-and-rename
// through a handle that renameInPlace is built on. Prints the medians of a few runs and the
// ratios to MoveFileExW and of the journalled run to the bare one. Self-timing: no benchmark
// library for mingw.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "bench/NoStateFolder.h"
#include "bench/wine/Timing.h"
#include "operations/AddExt.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CommonDialogs.h"
#include "platform/win32/Files.h"
#include "platform/win32/Rename.h"
#include "platform/win32/Shell.h"
#include "platform/win32/StateStore.h"
#include "platform/win32/Toolkit.h"
#include "window/Frm_Main.h"

namespace tarvane::win32 {
namespace {

using bench::median;
using bench::nowSeconds;

constexpr int kRuns = 5;

bool renameThrough(HANDLE file, const std::wstring& target) {
    // In bytes and without the terminator, as FileNameLength wants it.
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    const std::size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
    // Whole records instead of raw bytes give the buffer the right alignment. In a 64-bit build a
    // target of 10 units needs 20 + 20 + 2 = 42 bytes, and (42 + 23) / 24 gives 2 records of 24
    // bytes.
    std::vector<FILE_RENAME_INFO> record((bytes + sizeof(FILE_RENAME_INFO) - 1) /
                                         sizeof(FILE_RENAME_INFO));
    // An existing target makes the rename fail instead of being overwritten, the same rule as
    // MoveFileExW with flags 0.
    record.front().ReplaceIfExists = FALSE;
    record.front().RootDirectory = nullptr;
    record.front().FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(record.front().FileName, target.c_str(), nameBytes + sizeof(wchar_t));
    return ::SetFileInformationByHandle(file, FileRenameInfo, record.data(),
                                        static_cast<DWORD>(bytes)) != 0;
}

// A temporary folder of empty files with their old and new paths, removed at the end.
class BenchFolder {
  public:
    explicit BenchFolder(int count) {
        wchar_t base[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, base);
        m_path = std::wstring(base) + L"tarvane-bench-" + std::to_wstring(::GetCurrentProcessId());
        m_ok = ::CreateDirectoryW(m_path.c_str(), nullptr) != 0;
        m_statePath = m_path + L"-state\\";
        for (int i = 0; m_ok && i < count; ++i) {
            const std::wstring path = m_path + L"\\file-" + std::to_wstring(i) + L".dat";
            const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
            m_ok = file != INVALID_HANDLE_VALUE;
            if (m_ok) {
                ::CloseHandle(file);
            }
            m_old.push_back(path);
            m_new.push_back(path + L".bak");
        }
    }
    ~BenchFolder() {
        for (std::size_t i = 0; i < m_old.size(); ++i) {
            ::DeleteFileW(m_old[i].c_str());
            ::DeleteFileW(m_new[i].c_str());
        }
        ::RemoveDirectoryW(m_path.c_str());
        WIN32_FIND_DATAW found;
        const HANDLE find = ::FindFirstFileW((m_statePath + L"*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                ::DeleteFileW((m_statePath + found.cFileName).c_str());
            } while (::FindNextFileW(find, &found));
            ::FindClose(find);
        }
        ::RemoveDirectoryW(m_statePath.c_str());
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    // Once false it stays false: the loops that rename directly stop on it, and nothing sets it
    // back.
    bool ok() const { return m_ok; }

    // Like the other timed methods, it expects the files under their old names and leaves them
    // under the new ones, so restore() has to follow before the next.
    double timeBareLoop() {
        const double start = nowSeconds();
        for (std::size_t i = 0; m_ok && i < m_old.size(); ++i) {
            m_ok = ::MoveFileExW(m_old[i].c_str(), m_new[i].c_str(), 0) != 0;
        }
        return nowSeconds() - start;
    }

    // The system calls renameInPlace rests on, without its checks: the literal old path opened
    // for DELETE, then SetFileInformationByHandle(FileRenameInfo) without replacing.
    double timeBareHandleLoop() {
        // The targets are made before the clock starts; the prefixed old path is still put
        // together inside the timed loop.
        std::vector<std::wstring> targets;
        for (const std::wstring& path : m_new) {
            targets.push_back(L"\\??\\" + path);
        }
        const double start = nowSeconds();
        for (std::size_t i = 0; m_ok && i < m_old.size(); ++i) {
            // DELETE access is what a rename through a handle requires. The two flags let a folder
            // be opened as well, and a link itself instead of what it points to.
            const HANDLE file = ::CreateFileW(
                (L"\\\\?\\" + m_old[i]).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            m_ok = file != INVALID_HANDLE_VALUE;
            if (m_ok) {
                m_ok = renameThrough(file, targets[i]);
                ::CloseHandle(file);
            }
        }
        return nowSeconds() - start;
    }

    double timeRenameInPlace() {
        const double start = nowSeconds();
        try {
            // Failure arrives as an exception, so the first one ends the loop and the remaining
            // files keep their old names. Converting both paths to Text is part of the measured
            // time.
            for (std::size_t i = 0; i < m_old.size(); ++i) {
                renameInPlace(Text(m_old[i].begin(), m_old[i].end()),
                              Text(m_new[i].begin(), m_new[i].end()));
            }
        } catch (const Failure&) {
            m_ok = false;
        }
        return nowSeconds() - start;
    }

    // The add-extension run of the real window over the folder's entries, "bak" typed as the
    // extension, with its journal in a state folder of the benchmark's, or with none.
    double timeAddExt(bool journalled) {
        if (!m_window) {
            m_window = std::make_unique<Window>(m_statePath);
            for (const std::wstring& path : m_old) {
                m_window->main.appendEntry(Text(path.begin(), path.end()));
            }
            m_window->main.setText(TextBox::Extension, u"bak");
            // What a search of the folder records: the run renames only in the listed folder.
            const Text folderText = Text(m_path.begin(), m_path.end()) + u'\\';
            m_window->main.recordListing({folderText, Folder(folderText).identity()});
        }
        const double start = nowSeconds();
        runAddExt(m_window->main, m_window->files,
                  journalled ? m_window->journal : m_window->noJournal);
        const double taken = nowSeconds() - start;
        m_ok = m_ok && m_window->toolkit.text(lbl_State) == u"操作完成！";
        return taken;
    }

    // Not timed. It also checks the step before it: a file that is not under its new name makes
    // the move fail and clears m_ok.
    void restore() {
        for (std::size_t i = 0; m_ok && i < m_old.size(); ++i) {
            m_ok = ::MoveFileExW(m_new[i].c_str(), m_old[i].c_str(), 0) != 0;
        }
    }

  private:
    struct Window {
        Toolkit toolkit;
        Files files;
        Clock clock;
        Shell shell;
        CommonDialogs dialogs;
        StateStore state;
        bench::NoStateFolder none;
        Frm_Main main{Platform{toolkit, files, clock, shell, dialogs, state}};
        Journal journal{state};
        Journal noJournal{none};
        explicit Window(const std::wstring& stateFolder) : state(stateFolder) { main.start(); }
    };

    std::unique_ptr<Window> m_window;
    std::wstring m_path;
    std::wstring m_statePath;
    std::vector<std::wstring> m_old;
    std::vector<std::wstring> m_new;
    bool m_ok = false;
};

int run(int count) {
    BenchFolder folder(count);
    std::vector<double> bare;
    std::vector<double> bareHandle;
    std::vector<double> inPlace;
    std::vector<double> addExt;
    std::vector<double> addExtBare;
    for (int run = 0; run < kRuns && folder.ok(); ++run) {
        // The bare loop first and last in turn, so that it does not always meet the warmer
        // folder.
        if (run % 2 == 0) {
            bare.push_back(folder.timeBareLoop());
            folder.restore();
        }
        bareHandle.push_back(folder.timeBareHandleLoop());
        folder.restore();
        inPlace.push_back(folder.timeRenameInPlace());
        folder.restore();
        // With and without the journal, in turns.
        for (const bool journalled : {run % 2 == 0, run % 2 != 0}) {
            (journalled ? addExt : addExtBare).push_back(folder.timeAddExt(journalled));
            folder.restore();
        }
        if (run % 2 != 0) {
            bare.push_back(folder.timeBareLoop());
            folder.restore();
        }
    }
    if (!folder.ok()) {
        std::fprintf(stderr, "a rename failed, error %lu\n", ::GetLastError());
        return 1;
    }
    const double bareMedian = median(bare);
    const double bareHandleMedian = median(bareHandle);
    const double inPlaceMedian = median(inPlace);
    const double addExtMedian = median(addExt);
    const double addExtBareMedian = median(addExtBare);
    std::printf(
        "%d files, median of %d runs: MoveFileExW %.1f ms, handle open and rename %.1f ms "
        "(ratio %.3f), renameInPlace %.1f ms (ratio %.3f), add-extension run %.1f ms "
        "(ratio %.3f), without its journal %.1f ms (journalled / bare %.3f)\n",
        count, kRuns, bareMedian * 1e3, bareHandleMedian * 1e3, bareHandleMedian / bareMedian,
        inPlaceMedian * 1e3, inPlaceMedian / bareMedian, addExtMedian * 1e3,
        addExtMedian / bareMedian, addExtBareMedian * 1e3, addExtMedian / addExtBareMedian);
    return 0;
}

}  // namespace
}  // namespace tarvane::win32

// Optional argument: the number of files (2,000 if none).
int wmain(int argc, wchar_t** argv) {
    const int count = argc > 1 ? std::stoi(argv[1]) : 2000;
    return tarvane::win32::run(count);
}
