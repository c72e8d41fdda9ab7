// The state folder over the Win32 file calls. Every error becomes a Failure carrying the system's
// own message.
#include "platform/win32/StateStore.h"

#include <windows.h>

#include <algorithm>

#include "base/Failure.h"
#include "base/InPlace.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"

namespace tarvane::win32 {

namespace {

// The lock is taken on one byte far beyond any data: Windows' locks keep others from reading
// the range they cover, and other windows must read a locked journal.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

// One open state file, owning its handle, its mapping and at most one view. Reads and writes carry
// their own offset, so the file pointer that extend moves does not matter to them. Nothing here
// unlocks: the system drops the lock when the handle is closed.
class StateFile final : public tarvane::StateFile {
  public:
    explicit StateFile(HANDLE handle) : m_handle(handle) {}
    // The view goes first, then the mapping; the file handle follows as a member, after this body
    // has run.
    ~StateFile() override {
        if (m_view != nullptr) {
            UnmapViewOfFile(m_view);
        }
        if (m_mapping != nullptr) {
            CloseHandle(m_mapping);
        }
    }
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;

    std::uint64_t size() override {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(m_handle.get(), &size)) {
            throwSystemFailure(GetLastError());
        }
        return static_cast<std::uint64_t>(size.QuadPart);
    }

    // Returns fewer bytes than asked only when the file ends first; any other failure throws.
    std::size_t read(std::uint64_t offset, std::span<std::byte> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            OVERLAPPED at = placed(offset + done);
            DWORD n = 0;
            // ReadFile counts in a DWORD, so one call asks for at most 1 GiB: a span of 2.5 GiB
            // takes at least three calls.
            const DWORD ask =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
            if (!ReadFile(m_handle.get(), bytes.data() + done, ask, &n, &at)) {
                const DWORD error = GetLastError();
                // With an OVERLAPPED offset, a read at or past the end fails with this error
                // instead of giving 0 bytes. It is the normal end here, and the bytes already read
                // still count.
                if (error == ERROR_HANDLE_EOF) {
                    break;
                }
                throwSystemFailure(error);
            }
            if (n == 0) {
                break;
            }
            done += n;
        }
        return done;
    }

    void write(std::uint64_t offset, std::span<const std::byte> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            OVERLAPPED at = placed(offset + done);
            DWORD n = 0;
            const DWORD ask =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
            if (!WriteFile(m_handle.get(), bytes.data() + done, ask, &n, &at)) {
                throwSystemFailure(GetLastError());
            }
            // A call that succeeds without writing anything would repeat this loop for ever, so it
            // is reported as a full disk.
            if (n == 0) {
                throwSystemFailure(ERROR_DISK_FULL);
            }
            done += n;
        }
    }

    void extend(std::uint64_t bytes) override {
        // Setting the end allocates the file's clusters (the file is not sparse), so a store
        // into its mapping needs no space later.
        LARGE_INTEGER end;
        // SetEndOfFile cuts or grows the file at the file pointer, so the pointer must move first.
        // The size test keeps this from shortening: with 4096 bytes in the file, extend(1000)
        // changes nothing.
        end.QuadPart = static_cast<LONGLONG>(bytes);
        if (bytes > size() && (!SetFilePointerEx(m_handle.get(), end, nullptr, FILE_BEGIN) ||
                               !SetEndOfFile(m_handle.get()))) {
            throwSystemFailure(GetLastError());
        }
    }

    // Works once per object. The mapping takes the file's size at this moment (both size arguments
    // are 0), so the file must be extended to `bytes` before; an empty file cannot be mapped at
    // all.
    std::span<std::byte> map(std::size_t bytes) override {
        if (m_view != nullptr || bytes == 0) {
            throw Failure(texts::kInvalidCallOrArgument);
        }
        m_mapping = CreateFileMappingW(m_handle.get(), nullptr, PAGE_READWRITE, 0, 0, nullptr);
        if (m_mapping == nullptr) {
            throwSystemFailure(GetLastError());
        }
        m_view = MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, bytes);
        if (m_view == nullptr) {
            throwSystemFailure(GetLastError());
        }
        m_viewBytes = bytes;
        return {static_cast<std::byte*>(m_view), bytes};
    }

    // The order matters: flushed the other way round, pages written out by FlushViewOfFile could
    // still sit in the system's buffers when this returns.
    void flush() override {
        // The view's pages to the file, then the file's buffers to the disk.
        if (m_view != nullptr && !FlushViewOfFile(m_view, m_viewBytes)) {
            throwSystemFailure(GetLastError());
        }
        if (!FlushFileBuffers(m_handle.get())) {
            throwSystemFailure(GetLastError());
        }
    }

    // Does not wait: false means the byte is locked already. The lock belongs to the handle, so a
    // second StateFile on the same file gets false even within one process.
    bool tryLock() override {
        OVERLAPPED at{};
        // Offset stays 0, so the one locked byte is at 0x7FFFFFFF00000000; Windows allows locks
        // beyond the end of a file.
        at.OffsetHigh = kLockOffsetHigh;
        if (LockFileEx(m_handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &at)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
            return false;
        }
        throwSystemFailure(error);
    }

  private:
    // Splits a 64-bit offset into the two halves the system takes: 0x100000010 becomes Offset 0x10
    // and OffsetHigh 1.
    static OVERLAPPED placed(std::uint64_t offset) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        return at;
    }

    FileHandle m_handle;
    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
    std::size_t m_viewBytes = 0;
};

// Opening never excludes another window, which may read, write or delete the file meanwhile;
// exclusion is left to tryLock.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

std::wstring userStateFolder() {
    wchar_t buffer[32768];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, 32768);
    // 0 means the variable is missing or empty. A value that does not fit returns the size it
    // needs, which is 32768 or more, and is refused the same way.
    if (length == 0 || length >= 32768) {
        throwSystemFailure(ERROR_ENVVAR_NOT_FOUND);
    }
    std::wstring folder(buffer, length);
    if (folder.back() != L'\\' && folder.back() != L'/') {
        folder += L'\\';
    }
    return folder + L"Tarvane\\";
}

StateStore::StateStore(std::wstring folder) : m_folder(std::move(folder)) {
    // The test for empty comes first because back() needs a character; an empty folder becomes
    // "\".
    if (m_folder->empty() || (m_folder->back() != L'\\' && m_folder->back() != L'/')) {
        *m_folder += L'\\';
    }
}

const std::wstring& StateStore::folder() {
    if (!m_folder) {
        // Looked up here and not in the constructor, so making a store cannot fail for a missing
        // variable. When this throws, m_folder stays unset and the next call tries again.
        m_folder = userStateFolder();
    }
    return *m_folder;
}

// create, open and remove all get their path here, so a refused name reaches no file call.
std::wstring StateStore::pathOf(TextView name) {
    if (!isStorableWindowsName(name)) {
        throw Failure(texts::kBadFileName);
    }
    return folder() + wide(name);
}

std::vector<StateFileInfo> StateStore::list() {
    std::vector<StateFileInfo> files;
    WIN32_FIND_DATAW found;
    const FindHandle find(FindFirstFileW((folder() + L"*").c_str(), &found));
    if (!find) {
        const DWORD error = GetLastError();
        // No folder yet, as before the first create, is an empty list and no failure.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return files;
        }
        throwSystemFailure(error);
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            files.push_back(
                {textOf(found.cFileName),
                 (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow});
        }
    } while (FindNextFileW(find.get(), &found));
    // FindNextFileW returns 0 both at the end and on an error; only the last error tells them
    // apart, so it is read before any other call can change it.
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) {
        throwSystemFailure(error);
    }
    return files;
}

std::unique_ptr<tarvane::StateFile> StateStore::create(TextView name) {
    // Comes before the folder is made, so a bad name leaves nothing behind.
    const std::wstring path = pathOf(name);
    // %LOCALAPPDATA% itself exists for every user; the program's folder is made in it.
    if (!CreateDirectoryW(folder().c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        throwSystemFailure(GetLastError());
    }
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // CREATE_NEW tests and creates in one step: of two windows asking for the same name, one
        // gets the file and the other a null pointer, which the caller must check for.
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
            return nullptr;
        }
        throwSystemFailure(error);
    }
    return std::make_unique<StateFile>(handle);
}

std::unique_ptr<tarvane::StateFile> StateStore::open(TextView name) {
    const HANDLE handle = CreateFileW(pathOf(name).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Unlike create, this has no null result: a missing file throws too.
    if (handle == INVALID_HANDLE_VALUE) {
        throwSystemFailure(GetLastError());
    }
    return std::make_unique<StateFile>(handle);
}

void StateStore::remove(TextView name) {
    if (!DeleteFileW(pathOf(name).c_str())) {
        throwSystemFailure(GetLastError());
    }
}

std::uint64_t StateStore::milliseconds() {
    return GetTickCount64();
}

}  // namespace tarvane::win32
