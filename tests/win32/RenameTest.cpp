// Tests of the Windows rename over real files under Wine: no overwrite, a file in use kept,
// attributes kept, and typed extensions that must not leave the folder or alter the name.
// The program doubles as the helper process that holds a file open (see wmain).
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/Failure.h"
#include "platform/win32/Rename.h"

namespace tarvane::win32 {
namespace {

constexpr wchar_t kHoldSwitch[] = L"--hold";

void check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what + " failed, error " + std::to_string(::GetLastError()));
    }
}

Text text(const std::wstring& path) {
    return Text(path.begin(), path.end());
}
std::wstring wide(const Text& path) {
    return std::wstring(path.begin(), path.end());
}

// Owns one kernel handle.
class Handle {
  public:
    explicit Handle(HANDLE handle) noexcept
        : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() {
        if (m_handle != nullptr) {
            ::CloseHandle(m_handle);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != nullptr; }

  private:
    HANDLE m_handle;
};

// Owns one find handle.
class FindHandle {
  public:
    explicit FindHandle(HANDLE handle) noexcept : m_handle(handle) {}
    ~FindHandle() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            ::FindClose(m_handle);
        }
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;

    HANDLE get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != INVALID_HANDLE_VALUE; }

  private:
    HANDLE m_handle;
};

void writeFile(const std::wstring& path, const std::string& contents) {
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    check(static_cast<bool>(file), "CreateFileW");
    DWORD written = 0;
    check(::WriteFile(file.get(), contents.data(), static_cast<DWORD>(contents.size()), &written,
                      nullptr) &&
              written == contents.size(),
          "WriteFile");
}

std::string readFile(const std::wstring& path) {
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    check(static_cast<bool>(file), "CreateFileW");
    std::string contents;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
        contents.append(buffer, read);
    }
    return contents;
}

bool exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Everything under a folder: relative path -> attributes, and contents for a file.
using Snapshot = std::map<std::wstring, std::pair<DWORD, std::string>>;

void addToSnapshot(const std::wstring& root, const std::wstring& relative, Snapshot& entries) {
    WIN32_FIND_DATAW data;
    FindHandle find(::FindFirstFileW((root + relative + L"*").c_str(), &data));
    if (!find) {
        return;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::wstring path = relative + name;
        const DWORD attributes =
            data.dwFileAttributes & (kKeptAttributes | FILE_ATTRIBUTE_DIRECTORY);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            entries[path] = {attributes, ""};
            addToSnapshot(root, path + L"\\", entries);
        } else {
            entries[path] = {attributes, readFile(root + path)};
        }
    } while (::FindNextFileW(find.get(), &data));
}

Snapshot snapshot(const std::wstring& root) {
    Snapshot entries;
    addToSnapshot(root + L"\\", L"", entries);
    return entries;
}

void removeTree(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    {
        FindHandle find(::FindFirstFileW((path + L"\\*").c_str(), &data));
        if (find) {
            do {
                const std::wstring name = data.cFileName;
                if (name == L"." || name == L"..") {
                    continue;
                }
                const std::wstring child = path + L"\\" + name;
                ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    removeTree(child);
                } else {
                    ::DeleteFileW(child.c_str());
                }
            } while (::FindNextFileW(find.get(), &data));
        }
    }
    ::RemoveDirectoryW(path.c_str());
}

// A fresh folder under the temporary directory, removed with everything in it.
class TempFolder {
  public:
    TempFolder() {
        static unsigned counter = 0;
        wchar_t base[MAX_PATH + 1];
        check(::GetTempPathW(MAX_PATH + 1, base) != 0, "GetTempPathW");
        m_path = std::wstring(base) + L"tarvane-rename-" +
                 std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
        check(::CreateDirectoryW(m_path.c_str(), nullptr), "CreateDirectoryW");
    }
    ~TempFolder() { removeTree(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& path() const { return m_path; }
    std::wstring at(const std::wstring& name) const { return m_path + L"\\" + name; }

  private:
    std::wstring m_path;
};

Text failureOf(const Text& from, const Text& to) {
    try {
        renameInPlace(from, to);
    } catch (const Failure& failure) {
        return failure.description();
    }
    ADD_FAILURE() << "the rename did not fail";
    return Text();
}

TEST(Rename, MovesTheFileWithItsContents) {
    TempFolder folder;
    writeFile(folder.at(L"a.txt"), std::string("bytes\0kept", 10));

    renameInPlace(text(folder.at(L"a.txt")), text(folder.at(L"a.txt.bak")));

    EXPECT_EQ(snapshot(folder.path()),
              (Snapshot{{L"a.txt.bak", {0, std::string("bytes\0kept", 10)}}}));
}

TEST(Rename, NeverReplacesWhatHoldsTheNewName) {
    struct Case {
        const char* what;
        void (*make)(const std::wstring& path);
    };
    const Case cases[] = {
        {"file", [](const std::wstring& p) { writeFile(p, "theirs"); }},
        {"folder",
         [](const std::wstring& p) { check(::CreateDirectoryW(p.c_str(), nullptr), "mkdir"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        writeFile(folder.at(L"a.txt"), "mine");
        c.make(folder.at(L"b.txt"));
        const Snapshot before = snapshot(folder.path());

        const Text description = failureOf(text(folder.at(L"a.txt")), text(folder.at(L"b.txt")));

        EXPECT_FALSE(description.empty());
        EXPECT_NE(description, kBadFileName) << "the system's message is expected";
        EXPECT_EQ(snapshot(folder.path()), before);
    }
}

TEST(Rename, FailsWhenTheOldNameIsGone) {
    TempFolder folder;
    EXPECT_FALSE(failureOf(text(folder.at(L"gone.txt")), text(folder.at(L"gone.txt.bak"))).empty());
    EXPECT_TRUE(snapshot(folder.path()).empty());
}

TEST(Rename, KeepsReadOnlyHiddenAndSystemAttributes) {
    const DWORD cases[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                           kKeptAttributes};
    for (DWORD attributes : cases) {
        SCOPED_TRACE(attributes);
        TempFolder folder;
        writeFile(folder.at(L"a.txt"), "mine");
        check(::SetFileAttributesW(folder.at(L"a.txt").c_str(), attributes), "SetFileAttributesW");

        renameInPlace(text(folder.at(L"a.txt")), text(folder.at(L"a.txt.bak")));

        const DWORD after = ::GetFileAttributesW(folder.at(L"a.txt.bak").c_str());
        ASSERT_NE(after, INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(after & kKeptAttributes, attributes);
        EXPECT_FALSE(exists(folder.at(L"a.txt")));
        EXPECT_EQ(readFile(folder.at(L"a.txt.bak")), "mine");
    }
}

// Runs this program as a second process that opens `path` with `shareMode` and holds it until
// the release event is set.
class FileHolder {
  public:
    FileHolder(const std::wstring& path, DWORD shareMode)
        : m_ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_release(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_process(start(path, shareMode)) {}
    ~FileHolder() {
        ::SetEvent(m_release.get());
        ::WaitForSingleObject(m_process.get(), 30000);
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    // True once the file is open in the other process; false if that process ended first.
    bool waitUntilHeld() const {
        const HANDLE waits[] = {m_ready.get(), m_process.get()};
        return ::WaitForMultipleObjects(2, waits, FALSE, 60000) == WAIT_OBJECT_0;
    }

  private:
    HANDLE start(const std::wstring& path, DWORD shareMode) {
        check(m_ready && m_release, "CreateEventW");
        // The events pass by inherited handle, so no name can clash with another test run.
        check(::SetHandleInformation(m_ready.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) &&
                  ::SetHandleInformation(m_release.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT),
              "SetHandleInformation");
        wchar_t self[MAX_PATH + 1];
        check(::GetModuleFileNameW(nullptr, self, MAX_PATH + 1) != 0, "GetModuleFileNameW");
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" " + kHoldSwitch + L" " +
                                   std::to_wstring(reinterpret_cast<UINT_PTR>(m_ready.get())) +
                                   L" " +
                                   std::to_wstring(reinterpret_cast<UINT_PTR>(m_release.get())) +
                                   L" " + std::to_wstring(shareMode) + L" \"" + path + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        check(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &process),
              "CreateProcessW");
        ::CloseHandle(process.hThread);
        return process.hProcess;
    }

    Handle m_ready;
    Handle m_release;
    Handle m_process;
};

TEST(Rename, FailsForAFileOpenWithoutDeleteSharingInAnotherProcess) {
    struct Case {
        const char* what;
        DWORD shareMode;
        bool renames;
    };
    const Case cases[] = {
        {"shared for read and write", FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"shared for delete as well", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        writeFile(folder.at(L"a.txt"), "mine");
        FileHolder holder(folder.at(L"a.txt"), c.shareMode);
        ASSERT_TRUE(holder.waitUntilHeld());

        if (c.renames) {
            renameInPlace(text(folder.at(L"a.txt")), text(folder.at(L"a.txt.bak")));
            EXPECT_TRUE(exists(folder.at(L"a.txt.bak")));
        } else {
            const Text description =
                failureOf(text(folder.at(L"a.txt")), text(folder.at(L"a.txt.bak")));
            EXPECT_NE(description, kBadFileName) << "the system's message is expected";
            EXPECT_TRUE(exists(folder.at(L"a.txt")));
            EXPECT_FALSE(exists(folder.at(L"a.txt.bak")));
        }
    }
}

// Extensions as typed; the new path is the entry followed by "." and the extension.
struct ExtensionCase {
    const char* what;
    Text extension;
};

const std::vector<ExtensionCase>& refusedExtensions() {
    static const std::vector<ExtensionCase> cases = {
        {"climbs out with ..", u"bak\\..\\..\\x"},
        {"forward slash", u"bak/x"},
        {"colon (a stream under Windows)", u"a:b"},
        {"star", u"a*b"},
        {"question mark", u"a?b"},
        {"double quote", u"a\"b"},
        {"less than", u"a<b"},
        {"greater than", u"a>b"},
        {"bar", u"a|b"},
        {"control character 1",
         u"a\x01"
         u"b"},
        {"control character 31",
         u"a\x1f"
         u"b"},
        {"tab", u"a\tb"},
        {"NUL", Text(u"a") + u'\0' + u"b"},
        {"ends in a dot", u"bak."},
        {"ends in a blank", u"bak "},
        {"only dots", u".."},
        {"name of 256 units", Text(256 - 6, u'x')},  // "a.txt." is 6 units
    };
    return cases;
}

const std::vector<ExtensionCase>& acceptedExtensions() {
    static const std::vector<ExtensionCase> cases = {
        {"leading dot", u".bak"},
        {"inner blank", u"b k"},
        {"Chinese", u"备份"},
        {"name of 255 units", Text(255 - 6, u'x')},
    };
    return cases;
}

// root\work holds a.txt and a folder a.txt.bak, so that "bak\..\..\x" and "bak/x" would really
// resolve; root\other exists, so a move there would succeed if it were let through. Each case
// gets a fresh one, so that a case let through cannot hide the next.
class EscapeFolder {
  public:
    EscapeFolder() {
        check(::CreateDirectoryW(m_root.at(L"work").c_str(), nullptr), "mkdir work");
        check(::CreateDirectoryW(m_root.at(L"other").c_str(), nullptr), "mkdir other");
        check(::CreateDirectoryW(m_root.at(L"work\\a.txt.bak").c_str(), nullptr), "mkdir bak");
        writeFile(m_root.at(L"work\\a.txt"), "mine");
    }

    Text work() const { return text(m_root.at(L"work")); }
    Text other() const { return text(m_root.at(L"other")); }
    Snapshot contents() const { return snapshot(m_root.path()); }

  private:
    TempFolder m_root;
};

TEST(Rename, RefusesEveryExtensionThatLeavesTheFolderOrIsNoName) {
    for (const ExtensionCase& c : refusedExtensions()) {
        SCOPED_TRACE(c.what);
        EscapeFolder folder;
        const Snapshot before = folder.contents();

        EXPECT_EQ(failureOf(folder.work() + u"\\a.txt", folder.work() + u"\\a.txt." + c.extension),
                  kBadFileName);
        EXPECT_EQ(folder.contents(), before);
    }
}

TEST(Rename, RefusesNewPathsThatNameAnotherFolderOrAnotherKindOfName) {
    const struct {
        const char* what;
        Text (*from)(const EscapeFolder& f);
        Text (*to)(const EscapeFolder& f);
    } cases[] = {
        {"another folder", [](const EscapeFolder& f) { return f.work() + u"\\a.txt"; },
         [](const EscapeFolder& f) { return f.other() + u"\\a.txt.bak"; }},
        {"same folder written differently",
         [](const EscapeFolder& f) { return f.work() + u"\\a.txt"; },
         [](const EscapeFolder& f) { return f.work() + u"\\.\\a.txt.bak"; }},
        {"doubled separator", [](const EscapeFolder& f) { return f.work() + u"\\a.txt"; },
         [](const EscapeFolder& f) { return f.work() + u"\\\\a.txt.bak"; }},
        {"new name ..", [](const EscapeFolder& f) { return f.work() + u"\\a.txt"; },
         [](const EscapeFolder& f) { return f.work() + u"\\.."; }},
        {"empty new name", [](const EscapeFolder& f) { return f.work() + u"\\a.txt"; },
         [](const EscapeFolder& f) { return f.work() + u"\\"; }},
        {"device name", [](const EscapeFolder& f) { return f.work() + u"\\a.txt"; },
         [](const EscapeFolder& f) { return f.work() + u"\\nul.txt"; }},
        {"device name with a number", [](const EscapeFolder& f) { return f.work() + u"\\a.txt"; },
         [](const EscapeFolder& f) { return f.work() + u"\\COM1 .bak"; }},
        {"NUL in the old path",
         [](const EscapeFolder& f) { return f.work() + u"\\a.txt" + u'\0' + u"x"; },
         [](const EscapeFolder& f) { return f.work() + u"\\b"; }},
        {"old name ..", [](const EscapeFolder& f) { return f.work() + u"\\.."; },
         [](const EscapeFolder& f) { return f.work() + u"\\x"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EscapeFolder folder;
        const Snapshot before = folder.contents();

        EXPECT_EQ(failureOf(c.from(folder), c.to(folder)), kBadFileName);
        EXPECT_EQ(folder.contents(), before);
    }
}

TEST(Rename, AcceptsExtensionsThatAreStoredAsWritten) {
    for (const ExtensionCase& c : acceptedExtensions()) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        writeFile(folder.at(L"a.txt"), "mine");

        renameInPlace(text(folder.at(L"a.txt")), text(folder.at(L"a.txt.")) + c.extension);

        EXPECT_EQ(snapshot(folder.path()),
                  (Snapshot{{L"a.txt." + wide(c.extension), {0, "mine"}}}));
    }
}

// The helper side of FileHolder: opens the file, says so, and waits to be released.
int holdFile(wchar_t** argv) {
    const HANDLE ready = reinterpret_cast<HANDLE>(std::stoull(argv[2]));
    const HANDLE release = reinterpret_cast<HANDLE>(std::stoull(argv[3]));
    const DWORD shareMode = static_cast<DWORD>(std::stoul(argv[4]));
    Handle file(::CreateFileW(argv[5], GENERIC_READ, shareMode, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return 2;
    }
    ::SetEvent(ready);
    ::WaitForSingleObject(release, 60000);
    return 0;
}

}  // namespace
}  // namespace tarvane::win32

int wmain(int argc, wchar_t** argv) {
    if (argc == 6 && std::wstring(argv[1]) == tarvane::win32::kHoldSwitch) {
        return tarvane::win32::holdFile(argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
