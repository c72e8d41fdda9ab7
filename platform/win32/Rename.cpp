// The Windows rename through a handle of the file itself: the literal old path opened without
// following a link, checked to be a file and the entry it is named by, then renamed through the
// handle with SetFileInformationByHandle(FileRenameInfo), never replacing.
#include "platform/win32/Rename.h"

#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "base/InPlace.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"

namespace tarvane::win32 {

namespace {

// CreateFileW takes a path after this prefix as written: no "." or ".." resolved, no trailing
// "." or blank dropped, no device name recognised, no "/" read as a separator.
constexpr wchar_t kLiteralPrefix[] = L"\\\\?\\";
// The same path in the system's own form, for the rename record: the rename takes it as it is
// whether or not the system converts a Win32 path there first.
constexpr wchar_t kNtPrefix[] = L"\\??\\";

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A name a file can hold on Windows, read literally: none of \ / : * ? " < > | and no control
// character. A ":" would name a stream of another file, or with no folder a path on a drive.
bool isLiteralName(TextView name) {
    if (!isEntryName(name)) {
        return false;
    }
    for (char16_t unit : name) {
        if (unit < 0x20 || TextView(u"\\/:*?\"<>|").find(unit) != TextView::npos) {
            return false;
        }
    }
    return true;
}

// True when no part of `folder` is one that the Win32 path rules would read as another: not
// empty (past the leading separators), not "." or "..", not ending in "." or a blank.
bool readsAsWritten(TextView folder) {
    const std::size_t start = folder.find_first_not_of(kWindowsSeparators);
    if (start == TextView::npos) {
        return true;  // empty, or a root alone
    }
    TextView rest = folder.substr(start);
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of(kWindowsSeparators);
        const TextView part = rest.substr(0, end);
        if (part.empty() || part.back() == u'.' || part.back() == u' ') {
            return false;
        }
        if (end == TextView::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return true;
}

std::wstring fullPathOf(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            throwSystemFailure(GetLastError());
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);  // the size it asks for, its NUL included
    }
}

// The system's name of the object `handle` is open on ("\Device\HarddiskVolume1\d\a.txt" on
// Windows, "\??\C:\d\a.txt" under Wine), or the empty text when it gives none. Asked of
// NtQueryObject, as GetFinalPathNameByHandleW does inside: under Wine that function fails for a
// path longer than MAX_PATH.
std::wstring objectNameOf(HANDLE handle) {
    using QueryObject = decltype(&NtQueryObject);
    static const auto query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    if (query == nullptr) {
        return std::wstring();
    }
    // A record for a path of MAX_PATH first, then one for the longest path there is.
    for (const std::size_t units : {std::size_t{MAX_PATH}, std::size_t{32768}}) {
        std::vector<OBJECT_NAME_INFORMATION> record(
            1 + (units * sizeof(wchar_t) + sizeof(OBJECT_NAME_INFORMATION) - 1) /
                    sizeof(OBJECT_NAME_INFORMATION));
        ULONG returned = 0;
        if (query(handle, ObjectNameInformation, record.data(),
                  static_cast<ULONG>(record.size() * sizeof(OBJECT_NAME_INFORMATION)),
                  &returned) >= 0) {
            const UNICODE_STRING& name = record.front().Name;
            return std::wstring(name.Buffer, name.Length / sizeof(wchar_t));
        }
    }
    return std::wstring();
}

// True when the two handles are open on one and the same file.
bool sameFile(HANDLE first, HANDLE second) {
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    return GetFileInformationByHandle(first, &a) && GetFileInformationByHandle(second, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

std::wstring withoutTrailingDotsAndBlanks(std::wstring name) {
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) {
        name.pop_back();
    }
    return name;
}

// Throws unless `file` is open on the entry `name` of `folder` (both literal) itself. Wine opens
// the target of a Unix symbolic link even with FILE_FLAG_OPEN_REPARSE_POINT, and a rename
// through that handle moves the target, from wherever it lies; the object's own name tells.
// It is compared with the name of the folder as the system reached it, so that the spelling of
// the folder text (letter case, another drive onto the same folder) does not matter.
void checkIsEntry(HANDLE file, const std::wstring& folder, const std::wstring& name) {
    const FileHandle parent(CreateFileW((kLiteralPrefix + folder).c_str(), FILE_READ_ATTRIBUTES,
                                        kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!parent) {
        throwSystemFailure(GetLastError());
    }
    std::wstring prefix = objectNameOf(parent.get());
    const std::wstring actual = objectNameOf(file);
    if (prefix.empty() || actual.empty()) {
        throw Failure(kBadFileName);
    }
    if (prefix.back() != L'\\') {
        prefix += L'\\';
    }
    if (actual == prefix + name) {
        return;
    }
    // Wine names every object without the trailing "." or blank of its name, so "x." reads
    // as "x" there. It is still the entry unless "x" names that very object (a link "x." to x).
    const std::wstring shorter = withoutTrailingDotsAndBlanks(name);
    if (shorter.empty() || shorter == name || actual != prefix + shorter) {
        throw Failure(kBadFileName);
    }
    const FileHandle other(CreateFileW(
        (kLiteralPrefix + folder + shorter).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (other && sameFile(file, other.get())) {
        throw Failure(kBadFileName);
    }
}

void renameThrough(HANDLE file, const std::wstring& target) {
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    const std::size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
    std::vector<FILE_RENAME_INFO> record((bytes + sizeof(FILE_RENAME_INFO) - 1) /
                                         sizeof(FILE_RENAME_INFO));
    FILE_RENAME_INFO& info = record.front();
    info.ReplaceIfExists = FALSE;
    info.RootDirectory = nullptr;  // the full path: Wine reads a bare name from the current folder
    info.FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info.FileName, target.c_str(), nameBytes + sizeof(wchar_t));
    if (!SetFileInformationByHandle(file, FileRenameInfo, &info, static_cast<DWORD>(bytes))) {
        throwSystemFailure(GetLastError());
    }
}

}  // namespace

Text literalFolder(TextView folder) {
    // "\??\" starts a path in the system's own form, which the listing takes as it is but the
    // Win32 reading below would take as a folder "??" on the current drive.
    if (!readsAsWritten(folder) || folder.starts_with(u"\\??\\")) {
        throw Failure(kBadFileName);
    }
    // The listing read the folder text through the same rules, so this is the folder it listed.
    std::wstring full = fullPathOf(folder.empty() ? std::wstring(L".\\") : widePath(folder));
    if (full.empty() || full.back() != L'\\') {
        full += L'\\';
    }
    if (full.starts_with(kLiteralPrefix)) {
        full.erase(0, 4);
    } else if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\??\\")) {
        throw Failure(kBadFileName);  // a device, not a folder of files
    } else if (full.starts_with(L"\\\\")) {
        full.replace(0, 2, L"UNC\\");
    } else if (full.size() < 3 || full[1] != L':' || full[2] != L'\\') {
        throw Failure(kBadFileName);
    }
    return textOf(full.data(), full.size());
}

void renameInPlace(TextView from, TextView to) {
    // Both Windows and Wine resolve ".." by text, and Wine accepts names Windows refuses, so the
    // rules on the texts are the program's own and come before any call.
    const TextView newName = checkInPlace(from, to, kWindowsSeparators);
    const PathParts oldParts = splitPath(from, kWindowsSeparators);
    if (!isStorableWindowsName(newName) || !isLiteralName(oldParts.name)) {
        throw Failure(kBadFileName);
    }
    const std::wstring folder = wide(literalFolder(oldParts.folder));
    const std::wstring oldName = wide(oldParts.name);

    // DELETE is what a rename needs; it is granted for a read-only file too, whose flags stay.
    const FileHandle file(
        CreateFileW((kLiteralPrefix + folder + oldName).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                    kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        throwSystemFailure(GetLastError());
    }
    // The basic record alone: under Wine the full one asks for the volume too, which costs
    // several times as much.
    FILE_BASIC_INFO information;
    if (!GetFileInformationByHandleEx(file.get(), FileBasicInfo, &information,
                                      sizeof information)) {
        throwSystemFailure(GetLastError());
    }
    if (information.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        throwSystemFailure(ERROR_FILE_NOT_FOUND);  // a folder is no file of that name
    }
    checkIsEntry(file.get(), folder, oldName);

    const std::wstring newPath = folder + wide(newName);
    // Under Wine a Unix symbolic link that leads nowhere is seen by no call (not listed, no
    // attributes), and the rename takes the name for free and replaces the link. Nothing here
    // can see it either; Windows refuses any existing entry in the rename itself.
    renameThrough(file.get(), kNtPrefix + newPath);
}

}  // namespace tarvane::win32
