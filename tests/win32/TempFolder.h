// A real temporary folder for the Windows tests, made under GetTempPathW with a unique name and
// removed with everything in it at the end. Win32 only; no part of the program is used.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

namespace tarvane::wintest {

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
    ~TempFolder() { removeTree(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path, without a final "\".
    const std::wstring& path() const { return m_path; }

    // Makes an empty file `name` in the folder and gives it `attributes` (FILE_ATTRIBUTE_*).
    void addFile(const std::wstring& name, DWORD attributes = FILE_ATTRIBUTE_NORMAL) const {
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

    void addFolder(const std::wstring& name) const {
        if (!CreateDirectoryW((m_path + L"\\" + name).c_str(), nullptr)) {
            throw std::runtime_error("CreateDirectoryW failed");
        }
    }

  private:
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
};

}  // namespace tarvane::wintest
