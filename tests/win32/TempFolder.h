// A real temporary folder for the Windows tests, made under GetTempPathW with a unique name and
// removed with everything in it at the end; under Wine, entries can be made in it from the Unix
// side as well. Win32 (and Wine's own kernel32 export) only; no part of the program is used.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

#include "base/Text.h"

namespace tarvane::wintest {

inline void checkWin32(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + " failed, error " +
                                 std::to_string(GetLastError()));
    }
}

// Wine only: the Unix path of a Windows path, from Wine's kernel32.
inline std::string unixPathOf(const std::wstring& path) {
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) {
        throw std::runtime_error("not running under Wine");
    }
    char* unixPath = convert(path.c_str());
    if (unixPath == nullptr) {
        throw std::runtime_error("wine_get_unix_file_name failed");
    }
    std::string result(unixPath);
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

// Wine only: runs `script` with the Unix shell and waits until it has ended; throws unless it
// ended with status 0. Wine starts a Unix program from CreateProcessW but gives no handle to
// wait on, so the script writes its status to a file, which is waited for instead.
inline void runUnixShell(const std::string& script) {
    wchar_t base[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, base);
    checkWin32(length != 0 && length <= MAX_PATH, "GetTempPathW");
    static unsigned serial = 0;
    const std::wstring stem = std::wstring(base) + L"tarvane-sh-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++serial);
    const std::wstring scriptPath = stem + L".sh";
    const std::wstring statusPath = stem + L".status";
    const std::string unixStatus = unixPathOf(statusPath);
    const std::string text = "( " + script + "\n); echo $? > '" + unixStatus + ".part' && mv '" +
                             unixStatus + ".part' '" + unixStatus + "'\n";
    HANDLE file = CreateFileW(scriptPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    checkWin32(file != INVALID_HANDLE_VALUE, "CreateFileW of the script");
    DWORD written = 0;
    const bool wrote =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    CloseHandle(file);
    checkWin32(wrote, "WriteFile of the script");

    std::string commandLine = "/bin/sh \"" + unixPathOf(scriptPath) + "\"";
    std::wstring wideCommandLine(commandLine.begin(), commandLine.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    checkWin32(CreateProcessW(nullptr, wideCommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &process),
               "CreateProcessW of /bin/sh");
    for (HANDLE handle : {process.hProcess, process.hThread}) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
    const ULONGLONG deadline = GetTickCount64() + 30000;
    while (GetFileAttributesW(statusPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() > deadline) {
            throw std::runtime_error("the Unix shell never ended");
        }
        Sleep(5);
    }
    char status[16] = {};
    HANDLE result = CreateFileW(statusPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    checkWin32(result != INVALID_HANDLE_VALUE, "CreateFileW of the status");
    DWORD read = 0;
    ReadFile(result, status, sizeof status - 1, &read, nullptr);
    CloseHandle(result);
    DeleteFileW(statusPath.c_str());
    DeleteFileW(scriptPath.c_str());
    if (std::string(status, read) != "0\n") {
        throw std::runtime_error("the Unix shell failed: " + script);
    }
}

// A text quoted for the Unix shell, for names that hold no "'".
inline std::string shellQuoted(const std::string& text) {
    if (text.find('\'') != std::string::npos) {
        throw std::invalid_argument("a quote in a shell word");
    }
    return "'" + text + "'";
}

class TempFolder {
  public:
    TempFolder() {
        wchar_t base[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, base);
        if (length == 0 || length > MAX_PATH) {
            throw std::runtime_error("GetTempPathW failed");
        }
        static unsigned serial = 0;
        for (;;) {
            m_path = std::wstring(base) + L"tarvane-" + std::to_wstring(GetCurrentProcessId()) +
                     L"-" + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++serial);
            if (CreateDirectoryW(m_path.c_str(), nullptr)) {
                break;
            }
            if (GetLastError() != ERROR_ALREADY_EXISTS) {
                throw std::runtime_error("CreateDirectoryW failed");
            }
        }
    }
    ~TempFolder() {
        // A tree with entries from the Unix side (names holding "\", symbolic links) is removed
        // from there: through Wine, such a name reaches another file, and a link its target.
        if (m_unixEntries) {
            try {
                runUnixShell("rm -rf " + shellQuoted(unixPathOf(m_path)));
                return;
            } catch (const std::exception&) {
            }
        }
        removeTree(L"\\\\?\\" + m_path);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path, without a final "\".
    const std::wstring& path() const { return m_path; }
    std::wstring at(const std::wstring& relative) const { return m_path + L"\\" + relative; }
    // The folder as the search writes it into the path box: its path and a final "\".
    Text text() const { return Text(m_path.begin(), m_path.end()) + u'\\'; }

    // Makes an empty file `name` in the folder and gives it `attributes` (FILE_ATTRIBUTE_*).
    void file(const std::wstring& name, DWORD attributes = FILE_ATTRIBUTE_NORMAL) const {
        const std::wstring full = m_path + L"\\" + name;
        HANDLE file = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            throw std::runtime_error("CreateFileW failed");
        }
        CloseHandle(file);
        if (attributes != FILE_ATTRIBUTE_NORMAL && !SetFileAttributesW(full.c_str(), attributes)) {
            throw std::runtime_error("SetFileAttributesW failed");
        }
    }

    void folder(const std::wstring& name) const {
        if (!CreateDirectoryW((m_path + L"\\" + name).c_str(), nullptr)) {
            throw std::runtime_error("CreateDirectoryW failed");
        }
    }

    // Wine only: runs `commands` with the Unix shell in this folder, for entries no Windows
    // path can make: names holding "\" or other characters Windows refuses, symbolic links.
    void runUnixCommands(const std::string& commands) {
        m_unixEntries = true;
        runUnixShell("cd " + shellQuoted(unixPathOf(m_path)) + " && " + commands);
    }

  private:
    // `folder` is literal ("\\?\..."), so that names ending in "." or a blank are removed as
    // themselves.
    static void removeTree(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") {
                    continue;
                }
                const std::wstring full = folder + L"\\" + name;
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    removeTree(full);
                } else {
                    DeleteFileW(full.c_str());
                }
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring m_path;
    bool m_unixEntries = false;
};

}  // namespace tarvane::wintest
