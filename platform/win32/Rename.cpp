// The Windows rename inside a held folder: the folder opened once as the listing read its text
// and checked to be the listed one; each entry opened relative to that handle without following
// a link, checked to be a file and the entry it is named by, then renamed through its handle
// with FileRenameInformation relative to the same folder handle, never replacing, and found
// under its new name in the folder afterwards. Every check asks the handles, never a path.
#include "platform/win32/Rename.h"

#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "base/InPlace.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"

namespace tarvane::win32 {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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

std::wstring withoutTrailingDotsAndBlanks(std::wstring name) {
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) {
        name.pop_back();
    }
    return name;
}

// The native calls that take a root folder handle, from ntdll, which every process has loaded.
struct Native {
    using CreateFile = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                        PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    using SetInformation = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
    using QueryInformation = SetInformation;
    using ToDosError = ULONG(NTAPI*)(NTSTATUS);

    CreateFile createFile = nullptr;
    SetInformation setInformation = nullptr;
    QueryInformation queryInformation = nullptr;
    ToDosError toDosError = nullptr;

    static const Native& get() {
        static const Native native = [] {
            Native n;
            const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
            if (ntdll != nullptr) {
                n.createFile = reinterpret_cast<CreateFile>(
                    reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile")));
                n.setInformation = reinterpret_cast<SetInformation>(
                    reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
                n.queryInformation = reinterpret_cast<QueryInformation>(
                    reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationFile")));
                n.toDosError = reinterpret_cast<ToDosError>(
                    reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
            }
            return n;
        }();
        if (native.createFile == nullptr || native.setInformation == nullptr ||
            native.queryInformation == nullptr || native.toDosError == nullptr) {
            throwSystemFailure(ERROR_PROC_NOT_FOUND);
        }
        return native;
    }

    [[noreturn]] void fail(NTSTATUS status) const { throwSystemFailure(toDosError(status)); }
};

constexpr ULONG kFileOpen = 1;                        // FILE_OPEN
constexpr ULONG kNonDirectoryFile = 0x00000040;       // FILE_NON_DIRECTORY_FILE
constexpr ULONG kSynchronousIoNonAlert = 0x00000020;  // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kOpenReparsePoint = 0x00200000;       // FILE_OPEN_REPARSE_POINT
constexpr ULONG kFileInternalInformation = 6;
constexpr ULONG kFileRenameInformation = 10;

UNICODE_STRING unicodeOf(const std::wstring& name) {
    UNICODE_STRING string;
    string.Buffer = const_cast<wchar_t*>(name.c_str());
    string.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    string.MaximumLength = string.Length;
    return string;
}

// Opens the entry `name` of the folder `root` itself: a link is not followed, a folder is not
// opened. Resolves nothing but the one name, relative to the handle. The comparison is exact,
// so that of two names that differ in case only the listed one is opened.
HANDLE openEntry(HANDLE root, const std::wstring& name, ACCESS_MASK access) {
    const Native& native = Native::get();
    if (name.size() * sizeof(wchar_t) > 0xFFFE) {
        throwSystemFailure(ERROR_FILENAME_EXCED_RANGE);
    }
    UNICODE_STRING string = unicodeOf(name);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &string, 0, root, nullptr);
    IO_STATUS_BLOCK status;
    HANDLE handle = nullptr;
    const NTSTATUS result = native.createFile(
        &handle, access | SYNCHRONIZE, &attributes, &status, nullptr, 0, kShareAll, kFileOpen,
        kNonDirectoryFile | kSynchronousIoNonAlert | kOpenReparsePoint, nullptr, 0);
    if (result < 0) {
        native.fail(result);
    }
    return handle;
}

// The file ID of the file `handle` is open on, asked of the handle alone: Wine answers it from
// the open file itself, where GetFileInformationByHandle also asks Wine's mount manager, in
// another process, for the volume's serial number (half a millisecond a call here). Two
// handles opened relative to one folder as non-folders lie on that folder's volume (a mount
// point is a folder, short of a file bind-mounted by root under Linux), so their IDs alone
// tell whether they are one file.
std::uint64_t fileIndexOf(HANDLE handle) {
    const Native& native = Native::get();
    FILE_INTERNAL_INFORMATION information;
    IO_STATUS_BLOCK status;
    const NTSTATUS result = native.queryInformation(handle, &status, &information,
                                                    sizeof information, kFileInternalInformation);
    if (result < 0) {
        native.fail(result);
    }
    return static_cast<std::uint64_t>(information.IndexNumber.QuadPart);
}

}  // namespace

HANDLE openFolder(TextView folder, DWORD share) {
    // The Win32 reading of the text, as FindFirstFileW reads the folder part of its pattern:
    // relative to the current folder, "\" the root of the current drive, both slashes, empty
    // parts, "." and ".." resolved as the system resolves them.
    const std::wstring path = folder.empty() ? std::wstring(L".\\") : widePath(folder);
    return CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                       share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<FolderIdentity> folderIdentity(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return std::nullopt;
    }
    return FolderIdentity{
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

HeldFolder::HeldFolder(TextView folder)
    // Others may read and write in the folder, but not move or delete it while it is held.
    : m_handle(openFolder(folder, FILE_SHARE_READ | FILE_SHARE_WRITE)) {
    if (!m_handle) {
        throwSystemFailure(GetLastError());
    }
    const std::optional<FolderIdentity> identity = folderIdentity(m_handle.get());
    if (!identity) {
        throwSystemFailure(ERROR_DIRECTORY);
    }
    m_identity = *identity;
    m_objectName = objectNameOf(m_handle.get());
    if (m_objectName.empty()) {
        throw Failure(texts::kBadFileName);
    }
    if (m_objectName.back() != L'\\') {
        m_objectName += L'\\';
    }
}

void HeldFolder::checkIsEntry(HANDLE file, std::uint64_t index, const std::wstring& name) const {
    // Wine opens the target of a Unix symbolic link even with FILE_OPEN_REPARSE_POINT, and a
    // rename through that handle moves the target, from wherever it lies; the object's own
    // name tells.
    const std::wstring actual = objectNameOf(file);
    if (actual.empty()) {
        throw Failure(texts::kBadFileName);
    }
    if (actual == m_objectName + name) {
        return;
    }
    // Wine names every object without the trailing "." or blank of its name, so "x." reads
    // as "x" there. It is still the entry unless "x" names that very object (a link "x." to x).
    const std::wstring shorter = withoutTrailingDotsAndBlanks(name);
    if (shorter.empty() || shorter == name || actual != m_objectName + shorter) {
        throw Failure(texts::kBadFileName);
    }
    HANDLE other = nullptr;
    try {
        other = openEntry(m_handle.get(), shorter, FILE_READ_ATTRIBUTES);
    } catch (const Failure&) {
        return;  // no such entry, or a folder: not the file opened
    }
    const FileHandle owned(other);
    if (fileIndexOf(owned.get()) == index) {
        throw Failure(texts::kBadFileName);
    }
}

void HeldFolder::rename(TextView name, TextView newName, RenameWitness* witness) {
    renameEntry(name, newName, witness);
}

FileIdentity HeldFolder::renameEntry(TextView name, TextView newName, RenameWitness* witness) {
    // Wine accepts names Windows refuses, so the rules on the names are the program's own and
    // come before any call. The old name may be any name a file can hold, even one the Win32
    // path rules would change ("photos.", "con"): names relative to a handle are taken as
    // written.
    // Neither rule lets a name hold a separator, a NUL or be "." or "..".
    if (!isLiteralWindowsName(name) || !isStorableWindowsName(newName)) {
        throw Failure(texts::kBadFileName);
    }
    const std::wstring oldUnits = wide(name);
    const std::wstring newUnits = wide(newName);
    // DELETE is what a rename needs; it is granted for a read-only file too, whose flags stay.
    // The open itself refuses a folder (FILE_NON_DIRECTORY_FILE) and resolves the one name
    // relative to the held folder.
    const FileHandle file(openEntry(m_handle.get(), oldUnits, DELETE | FILE_READ_ATTRIBUTES));
    // The file's ID does not change with its name: taken once here, it is what the checks
    // before and after the rename compare with, and the identity the rename hands back.
    const std::uint64_t index = fileIndexOf(file.get());
    checkIsEntry(file.get(), index, oldUnits);
    if (witness != nullptr) {
        witness->aboutToRename(FileIdentity{m_identity.volume, index});
    }

    if (const NTSTATUS result = renameWithin(file.get(), newUnits); result < 0) {
        Native::get().fail(result);
    }
    // Wine renames by the paths it keeps for the two handles, not through the handles: when
    // another program moved the held folder meanwhile, the file can have gone to whatever
    // folder those paths led to then. It must now be the entry of the new name in the held
    // folder; otherwise it is put back under its old name there and the rename fails.
    if (!isEntry(index, newUnits)) {
        renameWithin(file.get(), oldUnits);
        throw Failure(texts::kChangedWhileRenaming);
    }
    // An entry of the folder that is no folder lies on the folder's volume.
    return FileIdentity{m_identity.volume, index};
}

LONG HeldFolder::renameWithin(HANDLE file, const std::wstring& newName) const {
    const std::size_t nameBytes = newName.size() * sizeof(wchar_t);
    const std::size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
    std::vector<FILE_RENAME_INFO> record((bytes + sizeof(FILE_RENAME_INFO) - 1) /
                                         sizeof(FILE_RENAME_INFO));
    FILE_RENAME_INFO& info = record.front();
    info.ReplaceIfExists = FALSE;
    info.RootDirectory = m_handle.get();  // the new name alone, in the held folder
    info.FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info.FileName, newName.c_str(), nameBytes + sizeof(wchar_t));
    IO_STATUS_BLOCK status;
    // The native call, not SetFileInformationByHandle: Wine's converts the name to a path
    // relative to the current folder and drops the root handle.
    return Native::get().setInformation(file, &status, &info, static_cast<ULONG>(bytes),
                                        kFileRenameInformation);
}

bool HeldFolder::isEntry(std::uint64_t index, const std::wstring& name) const {
    HANDLE entry = nullptr;
    try {
        entry = openEntry(m_handle.get(), name, FILE_READ_ATTRIBUTES);
    } catch (const Failure&) {
        return false;
    }
    const FileHandle owned(entry);
    try {
        return fileIndexOf(owned.get()) == index;
    } catch (const Failure&) {
        return false;
    }
}

std::optional<FileIdentity> HeldFolder::identify(TextView name) {
    if (!isLiteralWindowsName(name)) {
        throw Failure(texts::kBadFileName);
    }
    const Native& native = Native::get();
    const std::wstring units = wide(name);
    UNICODE_STRING string = unicodeOf(units);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &string, 0, m_handle.get(), nullptr);
    IO_STATUS_BLOCK status;
    HANDLE handle = nullptr;
    // A folder of that name is something there too: no FILE_NON_DIRECTORY_FILE.
    const NTSTATUS result = native.createFile(
        &handle, FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &status, nullptr, 0, kShareAll,
        kFileOpen, kSynchronousIoNonAlert | kOpenReparsePoint, nullptr, 0);
    if (result < 0) {
        const ULONG error = native.toDosError(result);
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return std::nullopt;
        }
        native.fail(result);
    }
    const FileHandle owned(handle);
    // The entry lies in the held folder, so on its volume; the ID is asked of the handle, which
    // costs no round trip to Wine's mount manager (the volume serial number would).
    return FileIdentity{m_identity.volume, fileIndexOf(owned.get())};
}

void HeldFolder::flush() {
    // Windows writes a folder's entries out through a handle with write access only; where the
    // folder grants none, the file system's own journal keeps them as it keeps every rename.
    const HANDLE writable =
        ReOpenFile(m_handle.get(), GENERIC_WRITE, kShareAll, FILE_FLAG_BACKUP_SEMANTICS);
    if (writable != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(writable);
        CloseHandle(writable);
    }
}

void renameInPlace(TextView from, TextView to) {
    const PathParts oldParts = splitPath(from, kWindowsSeparators);
    const PathParts newParts = splitPath(to, kWindowsSeparators);
    if (oldParts.folder != newParts.folder) {
        throw Failure(texts::kBadFileName);
    }
    HeldFolder(oldParts.folder).rename(oldParts.name, newParts.name);
}

}  // namespace tarvane::win32
