// Times the add-extension run in the real window under Wine against its floor, a MoveFileExW loop
// over the same files, in alternating turns; also the held folder's renames without the window
// and the bare open-and-rename relative to a folder handle that they are built on; the run with
// its journal and without one. Prints the medians and the ratios to the floor and of the
// journalled run to the bare one. Self-timing: no benchmark library for mingw.
#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/Win32Program.h"
#include "base/Failure.h"
#include "base/Texts.h"
#include "bench/NoStateFolder.h"
#include "bench/win32/Timing.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Rename.h"
#include "platform/win32/StateStore.h"
#include "platform/win32/Toolkit.h"
#include "window/Controls.h"

namespace tarvane::win32 {
namespace {

using bench::median;
using bench::nowSeconds;

Text text(const std::wstring& units) {
    return Text(units.begin(), units.end());
}

// The native calls of the bare loop, from ntdll.
struct Native {
    using CreateFile = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                        PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    using SetInformation = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
    CreateFile createFile;
    SetInformation setInformation;

    Native() {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        createFile = reinterpret_cast<CreateFile>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile")));
        setInformation = reinterpret_cast<SetInformation>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
    }
};

// A temporary folder of empty files, their names and paths old and new, removed at the end.
class BenchFolder {
  public:
    explicit BenchFolder(int count) {
        wchar_t base[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, base);
        m_path = std::wstring(base) + L"tarvane-bench-" + std::to_wstring(::GetCurrentProcessId());
        m_ok = ::CreateDirectoryW(m_path.c_str(), nullptr) != 0;
        for (int i = 0; m_ok && i < count; ++i) {
            const std::wstring name = L"file-" + std::to_wstring(i) + L".dat";
            const std::wstring path = m_path + L"\\" + name;
            const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
            m_ok = file != INVALID_HANDLE_VALUE;
            if (m_ok) {
                ::CloseHandle(file);
            }
            m_oldNames.push_back(name);
            m_newNames.push_back(name + L".bak");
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
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }
    std::size_t count() const { return m_old.size(); }
    // The folder as the path box holds it after a search: its path and a "\".
    std::wstring folderText() const { return m_path + L"\\"; }
    const std::vector<std::wstring>& oldNames() const { return m_oldNames; }
    const std::vector<std::wstring>& newNames() const { return m_newNames; }

    // The floor: the files' paths renamed by MoveFileExW, which never replaces without a flag.
    void moveFileLoop() {
        for (std::size_t i = 0; m_ok && i < m_old.size(); ++i) {
            m_ok = ::MoveFileExW(m_old[i].c_str(), m_new[i].c_str(), 0) != 0;
        }
    }

    // What the held folder's rename is built on, without any check: the folder opened once,
    // then per file NtCreateFile relative to it for DELETE and
    // NtSetInformationFile(FileRenameInformation) relative to it without replacing, and the close.
    void bareHandleLoop() {
        const Native native;
        const FileHandle folder(openFolder(text(folderText()), FILE_SHARE_READ | FILE_SHARE_WRITE));
        m_ok = m_ok && folder;
        for (std::size_t i = 0; m_ok && i < m_old.size(); ++i) {
            UNICODE_STRING name;
            name.Buffer = const_cast<wchar_t*>(m_oldNames[i].c_str());
            name.Length = static_cast<USHORT>(m_oldNames[i].size() * sizeof(wchar_t));
            name.MaximumLength = name.Length;
            OBJECT_ATTRIBUTES attributes;
            InitializeObjectAttributes(&attributes, &name, 0, folder.get(), nullptr);
            IO_STATUS_BLOCK status;
            HANDLE file = nullptr;
            m_ok = native.createFile(&file, DELETE | SYNCHRONIZE, &attributes, &status, nullptr, 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     1 /* FILE_OPEN */, 0x60 /* non-directory, synchronous */,
                                     nullptr, 0) >= 0;
            if (!m_ok) {
                break;
            }
            const FileHandle owned(file);
            const std::wstring& target = m_newNames[i];
            const std::size_t nameBytes = target.size() * sizeof(wchar_t);
            const std::size_t bytes =
                offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
            std::vector<FILE_RENAME_INFO> record((bytes + sizeof(FILE_RENAME_INFO) - 1) /
                                                 sizeof(FILE_RENAME_INFO));
            record.front().ReplaceIfExists = FALSE;
            record.front().RootDirectory = folder.get();
            record.front().FileNameLength = static_cast<DWORD>(nameBytes);
            std::memcpy(record.front().FileName, target.c_str(), nameBytes + sizeof(wchar_t));
            m_ok = native.setInformation(owned.get(), &status, record.data(),
                                         static_cast<ULONG>(bytes), 10) >= 0;
        }
    }

    // The program's rename without the window: the folder held once, every file renamed in it.
    void heldFolderLoop() {
        try {
            HeldFolder held(text(folderText()));
            for (std::size_t i = 0; i < m_oldNames.size(); ++i) {
                held.rename(text(m_oldNames[i]), text(m_newNames[i]));
            }
        } catch (const Failure&) {
            m_ok = false;
        }
    }

    void restore() {
        for (std::size_t i = 0; m_ok && i < m_old.size(); ++i) {
            m_ok = ::MoveFileExW(m_new[i].c_str(), m_old[i].c_str(), 0) != 0;
        }
    }

  private:
    std::wstring m_path;
    std::vector<std::wstring> m_oldNames, m_newNames, m_old, m_new;
    bool m_ok = false;
};

// The real window used as a user does: the folder typed and searched (not timed), "添加后缀"
// chosen and "bak" typed; each timed run is a click on "开始操作".
class Program {
  public:
    // `state` is where the runs' journals go: a state folder, or one that refuses every call.
    Program(BenchFolder& folder, tarvane::StateStore& state) : m_folder(folder), m_program(state) {
        m_main.start();
        search();
        click(Opt_AddExt);
        m_toolkit.setText(Txt_Ext, u"bak");
    }

    // The files were put back behind the window's back: a run renames only names a search
    // listed, so the folder is searched again before each run (not timed).
    void search() {
        m_toolkit.setText(Txt_Path, text(m_folder.folderText()));
        click(Btn_Search);
        bench::drainMessages();
        if (m_main.entryCount() != static_cast<Int16>(m_folder.count())) {
            m_folder.fail();
        }
    }

    bool addExtension() {
        click(Btn_Start);
        return m_toolkit.text(lbl_State) == texts::kOperationDone;
    }

  private:
    void click(ControlId id) {
        // The click runs the whole operation inside the window procedure, as a real click does.
        SendMessageW(reinterpret_cast<HWND>(m_toolkit.windowHandle()), WM_COMMAND,
                     MAKEWPARAM(kControlIdBase + id, BN_CLICKED), 0);
    }

    BenchFolder& m_folder;
    Win32Program m_program;
    Toolkit& m_toolkit = m_program.toolkit;
    Frm_Main& m_main = m_program.window;
};

// Removes the benchmark's state folder and the journals in it when the benchmark ends.
struct StateFolderRemoval {
    explicit StateFolderRemoval(std::wstring path) : folder(std::move(path)) {}
    std::wstring folder;
    StateFolderRemoval(const StateFolderRemoval&) = delete;
    StateFolderRemoval& operator=(const StateFolderRemoval&) = delete;
    ~StateFolderRemoval() {
        WIN32_FIND_DATAW found;
        const HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                ::DeleteFileW((folder + found.cFileName).c_str());
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(folder.c_str());
    }
};

struct Measured {
    const char* what;
    std::function<void()> body;
    std::vector<double> times;
    std::function<void()> prepare = [] {};  // before each timed turn, not timed
};

int run(int count, int turns) {
    BenchFolder folder(count);
    if (!folder.ok()) {
        std::fprintf(stderr, "the folder could not be made, error %lu\n", ::GetLastError());
        return 1;
    }
    // The journalled window keeps its runs in a state folder of the benchmark's own.
    std::wstring stateFolder = folder.folderText();
    stateFolder.back() = L'-';
    stateFolder += L"state\\";
    const StateFolderRemoval removal{stateFolder};
    StateStore state(stateFolder);
    bench::NoStateFolder none;
    Program program(folder, none);
    Program journalled(folder, state);
    std::vector<Measured> measured = {
        {"MoveFileExW loop (floor)", [&] { folder.moveFileLoop(); }, {}},
        {"add-extension run, no journal",
         [&] {
             if (!program.addExtension()) {
                 folder.fail();
             }
         },
         {},
         [&] { program.search(); }},
        {"add-extension run with its journal",
         [&] {
             if (!journalled.addExtension()) {
                 folder.fail();
             }
         },
         {},
         [&] { journalled.search(); }},
        {"held folder, renames alone", [&] { folder.heldFolderLoop(); }, {}},
        {"bare open and rename by handle", [&] { folder.bareHandleLoop(); }, {}},
    };
    // Each turn times every loop once, the files put back between them (not timed); the order
    // turns round from turn to turn, so that no loop always meets the folder just after another.
    for (int turn = 0; turn < turns && folder.ok(); ++turn) {
        for (std::size_t k = 0; k < measured.size() && folder.ok(); ++k) {
            Measured& m = measured[(k + static_cast<std::size_t>(turn)) % measured.size()];
            m.prepare();
            bench::drainMessages();
            const double start = nowSeconds();
            m.body();
            m.times.push_back(nowSeconds() - start);
            folder.restore();
        }
    }
    if (!folder.ok()) {
        std::fprintf(stderr, "a run failed, error %lu\n", ::GetLastError());
        return 1;
    }
    const double floor = median(measured.front().times);
    std::printf("%d files, medians of %d alternating turns:\n", count, turns);
    for (const Measured& m : measured) {
        const double taken = median(m.times);
        std::printf("  %-34s %9.1f ms  %6.1f us/file  ratio %.2f\n", m.what, taken * 1e3,
                    taken * 1e6 / count, taken / floor);
    }
    std::printf("  journalled run / run without a journal: %.3f\n",
                median(measured[2].times) / median(measured[1].times));
    return 0;
}

}  // namespace
}  // namespace tarvane::win32

// Optional arguments: the number of files (4,096 if none) and of turns (7 if none).
int wmain(int argc, wchar_t** argv) {
    const int count = argc > 1 ? std::stoi(argv[1]) : 4096;
    const int turns = argc > 2 ? std::stoi(argv[2]) : 7;
    return tarvane::win32::run(count, turns);
}
