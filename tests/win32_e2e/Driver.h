// Drives a running Tarvane.exe from another process by window messages, for the end-to-end tests
// under Wine: start it, find its windows, read and write controls, click, wait. Win32 and the
// window's control table only; no part of the program runs in the test process.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/Texts.h"
#include "platform/win32/Toolkit.h"
#include "window/Controls.h"

namespace tarvane::e2e {

// The program under test, as a Windows path; set by programFromArguments.
inline std::wstring g_program;

inline std::wstring wide(const char16_t* text) {
    return std::wstring(text, text + std::char_traits<char16_t>::length(text));
}

// A Unix path from the build is reached through Wine's drive Z:.
inline std::wstring windowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
    }
    std::replace(path.begin(), path.end(), '/', '\\');
    return std::wstring(path.begin(), path.end());
}

// Takes the program's path from the first argument; false (with a usage line) when it is missing.
inline bool programFromArguments(int argc, char** argv, const char* usage) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return false;
    }
    g_program = windowsPath(argv[1]);
    return true;
}

// How long a test waits for the program before it fails: far more than a search or a run of
// thousands of files takes under Wine on a loaded machine of two cores, so that only a program
// that never gets there fails.
inline constexpr DWORD kPatienceMs = 120000;

inline int pixels(float twips, int dpi) {
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

inline int screenDpiX() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

inline std::wstring className(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

inline std::wstring windowText(HWND hwnd) {
    wchar_t buffer[4096] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                        kPatienceMs, &copied);
    return std::wstring(buffer, copied);
}

// Polls `probe` until it yields a value or the patience runs out.
template <class Probe>
auto waitFor(Probe&& probe) -> decltype(probe()) {
    const ULONGLONG deadline = GetTickCount64() + kPatienceMs;
    for (;;) {
        if (auto found = probe()) {
            return found;
        }
        if (GetTickCount64() >= deadline) {
            return {};
        }
        Sleep(20);
    }
}

struct WindowSearch {
    DWORD processId;
    bool (*match)(HWND, void*);
    void* matcher;
    HWND found;
};

inline BOOL CALLBACK matchTopLevel(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == search->processId && IsWindowVisible(hwnd) &&
        search->match(hwnd, search->matcher)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of the process `processId` that `match` accepts.
template <class Match>
HWND topLevelWindowOf(DWORD processId, Match&& match) {
    using Matcher = std::remove_reference_t<Match>;
    WindowSearch search{processId,
                        [](HWND hwnd, void* matcher) {
                            return static_cast<bool>((*static_cast<Matcher*>(matcher))(hwnd));
                        },
                        const_cast<void*>(static_cast<const void*>(&match)), nullptr};
    EnumWindows(&matchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// One running Tarvane.exe: started in the constructor, ended (if still running) at the end.
// Its windows are found by its process id, so tests of other processes never see each other's.
class Program {
  public:
    Program() {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring commandLine = L"\"" + g_program + L"\"";
        if (!CreateProcessW(g_program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &startup, &m_process)) {
            ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
            return;
        }
        WaitForInputIdle(m_process.hProcess, kPatienceMs);
        m_window = waitFor([&] {
            return topLevelWindowOf(m_process.dwProcessId,
                                    [](HWND hwnd) { return className(hwnd) == L"TarvaneMain"; });
        });
    }
    ~Program() {
        if (m_process.hProcess != nullptr) {
            if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(m_process.hProcess, 99);
                WaitForSingleObject(m_process.hProcess, kPatienceMs);
            }
            CloseHandle(m_process.hThread);
            CloseHandle(m_process.hProcess);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD processId() const { return m_process.dwProcessId; }
    HWND window() const { return m_window; }
    HWND control(ControlId id) const { return GetDlgItem(m_window, win32::kControlIdBase + id); }

    std::wstring text(ControlId id) const { return windowText(control(id)); }
    void setText(ControlId id, const std::wstring& text) const {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                            SMTO_ABORTIFHUNG, kPatienceMs, &result);
    }
    // A click as the button itself would report it; posted, since a handler may run long or
    // open a modal box.
    void click(ControlId id) const {
        PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(win32::kControlIdBase + id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(control(id)));
    }
    std::vector<std::wstring> entries() const {
        HWND list = control(Lst_Result);
        const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        std::vector<std::wstring> result;
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t buffer[1024] = {};
            const LRESULT length = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i),
                                                reinterpret_cast<LPARAM>(buffer));
            result.emplace_back(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
        }
        return result;
    }
    // The status text once it starts with `prefix`, or nothing if it never does.
    std::optional<std::wstring> waitForStatus(const std::wstring& prefix) const {
        return waitFor([&]() -> std::optional<std::wstring> {
            std::wstring status = text(lbl_State);
            if (status.compare(0, prefix.size(), prefix) == 0) {
                return status;
            }
            return std::nullopt;
        });
    }
    // Fills the list by a search of `folder`; false when the search never ends.
    bool search(const std::wstring& folder) const {
        setText(lbl_State, L"");
        setText(Txt_Path, folder);
        click(Btn_Search);
        return waitForStatus(wide(texts::kSearchDonePrefix)).has_value();
    }
    // Clears the status line, clicks "开始操作" and returns the status once it starts with
    // `prefix` (empty when it never does).
    std::wstring start(const char16_t* prefix) const {
        setText(lbl_State, L"");
        click(Btn_Start);
        return waitForStatus(wide(prefix)).value_or(L"");
    }
    HWND focus() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(m_process.dwThreadId, &info);
        return info.hwndFocus;
    }
    // Client rectangle of a control in the main window.
    RECT place(ControlId id) const {
        RECT rect{};
        GetWindowRect(control(id), &rect);
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // A visible top-level window of this program other than the main window that `match` accepts,
    // once it appears.
    template <class Match>
    HWND waitForWindow(Match&& match) const {
        return waitFor([&] {
            return topLevelWindowOf(m_process.dwProcessId,
                                    [&](HWND hwnd) { return hwnd != m_window && match(hwnd); });
        });
    }
    // The exit code once the process has ended, or nothing if it is still running.
    std::optional<DWORD> waitForExit() const {
        if (WaitForSingleObject(m_process.hProcess, kPatienceMs) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

  private:
    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
};

// The whole contents of a file, or nothing when it cannot be read.
inline std::optional<std::string> readFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return bytes;
}

inline void writeFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create a test file";
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

// Every name under `folder`, recursively, as "sub\name" relative paths with the attributes and
// the contents of each file: the state of a tree to compare before and after.
struct TreeEntry {
    std::wstring path;
    DWORD attributes;
    std::string contents;
    bool operator==(const TreeEntry&) const = default;
};

// A tree entry as a failed comparison shows it: its path and how long its contents are.
inline void PrintTo(const TreeEntry& entry, std::ostream* out) {
    *out << ::testing::PrintToString(entry.path) << " (" << entry.contents.size() << " bytes)";
}

inline void listTree(const std::wstring& folder, const std::wstring& relative,
                     std::vector<TreeEntry>& into) {
    WIN32_FIND_DATAW found;
    const std::wstring base = relative.empty() ? folder : folder + L"\\" + relative;
    HANDLE find = FindFirstFileW((base + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
        const bool folderEntry = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        into.push_back({path, found.dwFileAttributes,
                        folderEntry ? std::string() : readFile(base + L"\\" + name).value_or("?")});
        if (folderEntry) {
            listTree(folder, path, into);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

inline std::vector<TreeEntry> tree(const std::wstring& folder) {
    std::vector<TreeEntry> entries;
    listTree(folder, L"", entries);
    std::sort(entries.begin(), entries.end(),
              [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
    return entries;
}

inline std::vector<std::wstring> names(const std::vector<TreeEntry>& entries) {
    std::vector<std::wstring> result;
    std::transform(entries.begin(), entries.end(), std::back_inserter(result),
                   [](const TreeEntry& e) { return e.path; });
    return result;
}

}  // namespace tarvane::e2e
