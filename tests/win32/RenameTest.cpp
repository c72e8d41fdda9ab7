// Tests of the Windows rename over real files under Wine: the fault matrix (folders, missing
// files, paths through "." and "..", names the Win32 path rules would change, Unix names and
// links planted from the Linux side, taken targets, a file in use), each case checked against the
// whole tree; the folder texts a user types; attributes kept; typed extensions refused.
// The program doubles as the helper process that holds a file open (see wmain).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/Failure.h"
#include "base/InPlace.h"
#include "platform/win32/Files.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Rename.h"
#include "tests/win32/TempFolder.h"

namespace tarvane::win32 {
namespace {

using wintest::TempFolder;

constexpr wchar_t kHoldSwitch[] = L"--hold";

void check(bool ok, const char* what) {
    wintest::checkWin32(ok, what);
}

Text text(const std::wstring& path) {
    return Text(path.begin(), path.end());
}
std::wstring wide(const Text& path) {
    return std::wstring(path.begin(), path.end());
}
// The literal form of an absolute path, for names the Win32 path rules would change.
std::wstring literal(const std::wstring& path) {
    return L"\\\\?\\" + path;
}

void writeFile(const std::wstring& path, const std::string& contents) {
    FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    check(static_cast<bool>(file), "CreateFileW");
    DWORD written = 0;
    check(::WriteFile(file.get(), contents.data(), static_cast<DWORD>(contents.size()), &written,
                      nullptr) &&
              written == contents.size(),
          "WriteFile");
}

// The whole contents, or nothing when the file cannot be opened.
std::optional<std::string> tryReadFile(const std::wstring& path) {
    FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return std::nullopt;
    }
    std::string contents;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
        contents.append(buffer, read);
    }
    return contents;
}

std::string readFile(const std::wstring& path) {
    std::optional<std::string> contents = tryReadFile(path);
    check(contents.has_value(), "CreateFileW");
    return *contents;
}

bool exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
constexpr DWORD kSnapshotAttributes =
    kKeptAttributes | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

// Everything under a folder: relative path, with "/" between the levels, -> attributes, and
// contents for a file. A name no Windows path can name (it holds "\\", planted from the Unix
// side) is known by its size, and a file that cannot be opened (a link that leads nowhere) is
// marked so.
using Snapshot = std::map<std::wstring, std::pair<DWORD, std::string>>;

// The snapshot's key of a relative Windows path that holds no planted name.
std::wstring key(std::wstring relative) {
    std::replace(relative.begin(), relative.end(), L'\\', L'/');
    return relative;
}

void addToSnapshot(const std::wstring& root, const std::wstring& relative,
                   const std::wstring& keyPrefix, Snapshot& entries) {
    WIN32_FIND_DATAW data;
    FindHandle find(::FindFirstFileW(literal(root + relative + L"*").c_str(), &data));
    if (!find) {
        return;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::wstring path = relative + name;
        const std::wstring entry = keyPrefix + name;
        const DWORD attributes = data.dwFileAttributes & kSnapshotAttributes;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            entries[entry] = {attributes, ""};
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                addToSnapshot(root, path + L"\\", entry + L"/", entries);
            }
        } else if (name.find(L'\\') != std::wstring::npos) {
            entries[entry] = {attributes, "<" + std::to_string(data.nFileSizeLow) + " bytes>"};
        } else {
            entries[entry] = {attributes,
                              tryReadFile(literal(root + path)).value_or("<cannot be opened>")};
        }
    } while (::FindNextFileW(find.get(), &data));
}

Snapshot snapshot(const std::wstring& root) {
    Snapshot entries;
    addToSnapshot(root + L"\\", L"", L"", entries);
    return entries;
}

// The current folder set for one scope.
class CurrentFolder {
  public:
    explicit CurrentFolder(const std::wstring& folder) {
        wchar_t previous[MAX_PATH + 1];
        check(::GetCurrentDirectoryW(MAX_PATH + 1, previous) != 0, "GetCurrentDirectoryW");
        m_previous = previous;
        check(::SetCurrentDirectoryW(folder.c_str()), "SetCurrentDirectoryW");
    }
    ~CurrentFolder() { ::SetCurrentDirectoryW(m_previous.c_str()); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    std::wstring m_previous;
};

// A description as UTF-8, for messages of the test.
std::string utf8(const Text& description) {
    const std::wstring units = wide(description);
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(units.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(units.size()), bytes.data(),
                          size, nullptr, nullptr);
    return bytes;
}

// Renames, and reports a failure with its description.
::testing::AssertionResult renames(const Text& from, const Text& to) {
    try {
        renameInPlace(from, to);
        return ::testing::AssertionSuccess();
    } catch (const Failure& failure) {
        return ::testing::AssertionFailure() << "failed: " << utf8(failure.description());
    }
}

// Renames where the rename must fail, and returns the failure's description; fails the test when
// the rename goes through.
Text renameFailure(const Text& from, const Text& to) {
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

        const Text description =
            renameFailure(text(folder.at(L"a.txt")), text(folder.at(L"b.txt")));

        EXPECT_FALSE(description.empty());
        EXPECT_NE(description, texts::kBadFileName) << "the system's message is expected";
        EXPECT_EQ(snapshot(folder.path()), before);
    }
}

TEST(Rename, FailsWhenTheOldNameIsGone) {
    TempFolder folder;
    EXPECT_FALSE(
        renameFailure(text(folder.at(L"gone.txt")), text(folder.at(L"gone.txt.bak"))).empty());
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

    // Kernel handles: CloseHandle ends an event's or a process's as it ends a file's.
    FileHandle m_ready;
    FileHandle m_release;
    FileHandle m_process;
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
        writeFile(folder.at(L"b.txt"), "other");
        FileHolder holder(folder.at(L"a.txt"), c.shareMode);
        ASSERT_TRUE(holder.waitUntilHeld());
        const Snapshot before = snapshot(folder.path());

        if (c.renames) {
            renameInPlace(text(folder.at(L"a.txt")), text(folder.at(L"a.txt.bak")));
            EXPECT_EQ(snapshot(folder.path()),
                      (Snapshot{{L"a.txt.bak", {0, "mine"}}, {L"b.txt", {0, "other"}}}));
        } else {
            const Text description =
                renameFailure(text(folder.at(L"a.txt")), text(folder.at(L"a.txt.bak")));
            EXPECT_NE(description, texts::kBadFileName) << "the system's message is expected";
            EXPECT_EQ(snapshot(folder.path()), before);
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

        EXPECT_EQ(
            renameFailure(folder.work() + u"\\a.txt", folder.work() + u"\\a.txt." + c.extension),
            texts::kBadFileName);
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

        EXPECT_EQ(renameFailure(c.from(folder), c.to(folder)), texts::kBadFileName);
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

// The fault matrix. Every case starts from root\outside.txt beside the entries' folder root\in,
// which holds a.txt, b.txt and a folder sub with a file of its own; a case adds what it needs,
// renames one path relative to the root, and the whole tree is compared afterwards: as it was
// for a failure, or with that one file under its new name for a rename.
enum class Outcome {
    Refused,        // the program's own refusal, texts::kBadFileName, before or after opening
    SystemFailure,  // the system's message
    Renamed,        // exactly `from` became `to`
};

struct FaultCase {
    const char* what;
    void (*build)(TempFolder& root);  // the case's own entries; null for none
    const wchar_t* from;
    const wchar_t* to;  // null: `from` followed by ".bak"
    Outcome outcome;
    // The folder text the entries were listed from; null: the folder part of `from`.
    const wchar_t* folder = nullptr;
};

void makeFolder(const TempFolder& root, const std::wstring& relative) {
    check(::CreateDirectoryW(literal(root.at(relative)).c_str(), nullptr), "CreateDirectoryW");
}
void makeFile(const TempFolder& root, const std::wstring& relative) {
    writeFile(literal(root.at(relative)),
              "contents of " + std::string(relative.begin(), relative.end()));
}

void buildFaultTree(TempFolder& root) {
    makeFile(root, L"outside.txt");
    makeFolder(root, L"in");
    makeFile(root, L"in\\a.txt");
    makeFile(root, L"in\\b.txt");
    makeFolder(root, L"in\\sub");
    makeFile(root, L"in\\sub\\inner.txt");
}

const std::vector<FaultCase>& faultCases() {
    using O = Outcome;
    static const std::vector<FaultCase> cases = {
        // Not a file at all.
        {"the entry names a folder (a replace made a.txt into sub)", nullptr, L"in\\sub", nullptr,
         O::SystemFailure},
        {"the entry names nothing", nullptr, L"in\\gone.txt", nullptr, O::SystemFailure},
        {"a Unix link to a folder",
         [](TempFolder& r) { r.runUnixCommands("ln -s sub in/sublink"); }, L"in\\sublink", nullptr,
         O::SystemFailure},
        {"a Unix link that leads nowhere",
         [](TempFolder& r) { r.runUnixCommands("ln -s missing in/dangling"); }, L"in\\dangling",
         nullptr, O::SystemFailure},
        // Entries whose name part leaves the listed folder, as a replace can make them.
        {"in\\..\\outside.txt", nullptr, L"in\\..\\outside.txt", nullptr, O::Refused, L"in\\"},
        {"in\\.\\..\\outside.txt", nullptr, L"in\\.\\..\\outside.txt", nullptr, O::Refused,
         L"in\\"},
        {"in\\sub\\..\\..\\outside.txt", nullptr, L"in\\sub\\..\\..\\outside.txt", nullptr,
         O::Refused, L"in\\"},
        {"in/../outside.txt", nullptr, L"in/../outside.txt", nullptr, O::Refused, L"in/"},
        {"in\\sub\\..\\a.txt, back into the same folder", nullptr, L"in\\sub\\..\\a.txt", nullptr,
         O::Refused, L"in\\"},
        {"in\\sub\\inner.txt, a sub-folder's file", nullptr, L"in\\sub\\inner.txt", nullptr,
         O::Refused, L"in\\"},
        {"in\\sub/inner.txt, a sub-folder's file", nullptr, L"in\\sub/inner.txt", nullptr,
         O::Refused, L"in\\"},
        {"in\\.\\a.txt", nullptr, L"in\\.\\a.txt", nullptr, O::Refused, L"in\\"},
        {"in\\\\a.txt", nullptr, L"in\\\\a.txt", nullptr, O::Refused, L"in\\"},
        {"an entry of another folder", nullptr, L"outside.txt", nullptr, O::Refused, L"in\\"},
        // Names the Win32 path rules would read as another: passed literally, so that the file
        // itself is renamed and the same-named neighbour is not.
        {"a file photos. beside a folder photos",
         [](TempFolder& r) {
             makeFolder(r, L"in\\photos");
             makeFile(r, L"in\\photos\\p.jpg");
             makeFile(r, L"in\\photos.");
         },
         L"in\\photos.", nullptr, O::Renamed},
        {"a file 'photos ' beside a folder photos",
         [](TempFolder& r) {
             makeFolder(r, L"in\\photos");
             makeFile(r, L"in\\photos ");
         },
         L"in\\photos ", nullptr, O::Renamed},
        {"files x. and x", [](TempFolder& r) { makeFile(r, L"in\\x."), makeFile(r, L"in\\x"); },
         L"in\\x.", nullptr, O::Renamed},
        {"files 'x ' and x", [](TempFolder& r) { makeFile(r, L"in\\x "), makeFile(r, L"in\\x"); },
         L"in\\x ", nullptr, O::Renamed},
        {"a file named like the device CON", [](TempFolder& r) { makeFile(r, L"in\\con"); },
         L"in\\con", L"in\\console", O::Renamed},
        {"a device name as the new name", [](TempFolder& r) { makeFile(r, L"in\\con"); },
         L"in\\con", nullptr, O::Refused},
        {"a ':' in the old name (a stream of a.txt)", nullptr, L"in\\a.txt:s", L"in\\c.txt",
         O::Refused},
        {"a drive-relative old name", nullptr, L"C:a.txt", L"C:a.txt.bak", O::Refused},
        // Unix names and links planted from the Linux side.
        {"a planted name ..\\outside.txt",
         [](TempFolder& r) { r.runUnixCommands("echo planted > 'in/..\\outside.txt'"); },
         L"in\\..\\outside.txt", nullptr, O::Refused, L"in\\"},
        {"a planted name x\\y beside a folder x holding y: the path names that y, and the "
         "planted file stays (the listing never yields such a name)",
         [](TempFolder& r) {
             makeFolder(r, L"in\\x");
             makeFile(r, L"in\\x\\y");
             r.runUnixCommands("echo planted > 'in/x\\y'");
         },
         L"in\\x\\y", nullptr, O::Renamed},
        {"a planted name holding ':'",
         [](TempFolder& r) { r.runUnixCommands("echo planted > 'in/c:d'"); }, L"in\\c:d", L"in\\cd",
         O::Refused},
        {"a Unix link to a file outside the folder",
         [](TempFolder& r) { r.runUnixCommands("ln -s ../outside.txt in/link"); }, L"in\\link",
         nullptr, O::Refused},
        {"a Unix link to a file beside it",
         [](TempFolder& r) { r.runUnixCommands("ln -s a.txt in/link"); }, L"in\\link", nullptr,
         O::Refused},
        // Wine names the object opened through "x." without the dot, as it names the file "x."
        // itself: the link is told apart from such a file by being the file "x" it leads to.
        {"a Unix link x. to x beside it",
         [](TempFolder& r) {
             makeFile(r, L"in\\x");
             r.runUnixCommands("ln -s x 'in/x.'");
         },
         L"in\\x.", nullptr, O::Refused},
        {"a Unix link 'x ' to x beside it",
         [](TempFolder& r) {
             makeFile(r, L"in\\x");
             r.runUnixCommands("ln -s x 'in/x '");
         },
         L"in\\x ", nullptr, O::Refused},
        // The new name taken.
        {"the new name is a file", nullptr, L"in\\a.txt", L"in\\b.txt", O::SystemFailure},
        {"the new name is a folder", nullptr, L"in\\a.txt", L"in\\sub", O::SystemFailure},
        {"the new name is a file in another letter case",
         [](TempFolder& r) { makeFile(r, L"in\\A.TXT.BAK"); }, L"in\\a.txt", nullptr,
         O::SystemFailure},
        {"the new name is a Unix link to a folder",
         [](TempFolder& r) { r.runUnixCommands("ln -s sub in/a.txt.bak"); }, L"in\\a.txt", nullptr,
         O::SystemFailure},
        {"the new name is a Unix link to a file outside",
         [](TempFolder& r) { r.runUnixCommands("ln -s ../outside.txt in/a.txt.bak"); },
         L"in\\a.txt", nullptr, O::SystemFailure},
    };
    return cases;
}

TEST(RenameFaults, EachCaseRenamesExactlyTheOneFileOrNothing) {
    for (const FaultCase& c : faultCases()) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        buildFaultTree(root);
        if (c.build != nullptr) {
            c.build(root);
        }
        const std::wstring to = c.to != nullptr ? c.to : std::wstring(c.from) + L".bak";
        const Snapshot before = snapshot(root.path());
        ASSERT_EQ(before.count(L"outside.txt"), 1u);

        const Text from = text(root.at(c.from));
        if (c.folder != nullptr) {
            // As the add-extension run renames: the listed folder held, the entry's name in it.
            const Text folder = text(root.at(c.folder));
            const Text description = [&] {
                try {
                    HeldFolder held(folder);
                    held.rename(nameInFolder(from, folder, kWindowsSeparators),
                                nameInFolder(text(root.at(to)), folder, kWindowsSeparators));
                } catch (const Failure& failure) {
                    return failure.description();
                }
                return Text();
            }();
            ASSERT_EQ(c.outcome, Outcome::Refused);
            EXPECT_EQ(description, texts::kBadFileName);
            EXPECT_EQ(snapshot(root.path()), before);
            continue;
        }
        if (c.outcome == Outcome::Renamed) {
            EXPECT_TRUE(renames(from, text(root.at(to))));
            Snapshot expected = before;
            ASSERT_EQ(expected.count(key(c.from)), 1u);
            expected[key(to)] = expected[key(c.from)];
            expected.erase(key(c.from));
            EXPECT_EQ(snapshot(root.path()), expected);
        } else {
            const Text description = renameFailure(from, text(root.at(to)));
            if (c.outcome == Outcome::Refused) {
                EXPECT_EQ(description, texts::kBadFileName);
            } else {
                EXPECT_FALSE(description.empty());
                EXPECT_NE(description, texts::kBadFileName) << "the system's message is expected";
            }
            EXPECT_EQ(snapshot(root.path()), before);
        }
    }
}

// Under Wine 8 a Unix symbolic link that leads nowhere is seen by no Win32 call (not listed, no
// attributes), and a rename that must not replace replaces it all the same (MoveFileExW as
// well). Nothing above Wine can see it; on Windows such a link is an entry like any other and
// the rename refuses it. Run with --gtest_also_run_disabled_tests to see the fault.
TEST(RenameFaults, DISABLED_NeverReplacesAUnixLinkThatLeadsNowhere) {
    TempFolder root;
    buildFaultTree(root);
    root.runUnixCommands("ln -s missing in/a.txt.bak");

    EXPECT_NE(renameFailure(text(root.at(L"in\\a.txt")), text(root.at(L"in\\a.txt.bak"))), Text());
    EXPECT_NO_THROW(root.runUnixCommands("test -L in/a.txt.bak")) << "the link is gone";
}

// The folder texts a user may type, all leading to root\in, listed and held as the search and
// the add-extension run do: each renames a.txt there and nothing else. Empty parts, "." and
// ".." in the folder text are the system's to resolve, as the listing resolved them.
TEST(Rename, RenamesTheFileWhateverFormTheFolderTextTakes) {
    struct Case {
        const char* what;
        const wchar_t* currentFolder;  // relative to the root; null: leave it
        std::wstring (*folder)(const TempFolder& root);
    };
    const Case cases[] = {
        {"absolute", nullptr, [](const TempFolder& r) { return r.at(L"in\\"); }},
        {"forward slashes", nullptr,
         [](const TempFolder& r) {
             std::wstring folder = r.at(L"in/");
             std::replace(folder.begin(), folder.end(), L'\\', L'/');
             return folder;
         }},
        {"relative to the current folder", L"",
         [](const TempFolder&) { return std::wstring(L"in\\"); }},
        {"a bare name in the current folder", L"in",
         [](const TempFolder&) { return std::wstring(); }},
        {"the folder text in capitals", nullptr,
         [](const TempFolder& r) {
             std::wstring folder = r.at(L"IN\\");
             std::transform(folder.begin(), folder.end(), folder.begin(), ::towupper);
             return folder;
         }},
        {"forward slashes and the separator the search appends", nullptr,
         [](const TempFolder& r) {
             std::wstring folder = r.at(L"in/");
             std::replace(folder.begin(), folder.end(), L'\\', L'/');
             return folder + L"\\";
         }},
        {"a doubled separator", nullptr, [](const TempFolder& r) { return r.at(L"in\\\\"); }},
        {"through sub\\..", nullptr, [](const TempFolder& r) { return r.at(L"in\\sub\\..\\"); }},
        {"through .", nullptr, [](const TempFolder& r) { return r.at(L".\\in\\"); }},
        {"..\\in from a sub-folder", L"in\\sub",
         [](const TempFolder&) { return std::wstring(L"..\\..\\in\\"); }},
        {".\\ in the folder itself", L"in", [](const TempFolder&) { return std::wstring(L".\\"); }},
        {"the same folder through drive Z:", nullptr,
         [](const TempFolder& r) {
             const std::string unix = wintest::unixPathOf(r.at(L"in"));
             std::wstring folder = L"Z:" + std::wstring(unix.begin(), unix.end()) + L"\\";
             std::replace(folder.begin(), folder.end(), L'/', L'\\');
             return folder;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        buildFaultTree(root);
        const std::wstring folder = c.folder(root);
        std::optional<CurrentFolder> current;
        if (c.currentFolder != nullptr) {
            current.emplace(root.at(c.currentFolder));
        }
        Snapshot expected = snapshot(root.path());
        expected[L"in/a.txt.bak"] = expected[L"in/a.txt"];
        expected.erase(L"in/a.txt");

        Files files;
        const Text folderText = text(folder);
        bool listed = false;
        for (Text name = files.startListing(folderText, 7); !name.empty();
             name = files.nextName()) {
            listed = listed || name == u"a.txt";
        }
        ASSERT_TRUE(listed);
        ASSERT_TRUE(files.listedFolder().has_value());
        try {
            const auto held = files.holdFolder(folderText, *files.listedFolder());
            held->rename(nameInFolder(folderText + u"a.txt", folderText, kWindowsSeparators),
                         u"a.txt.bak");
        } catch (const Failure& failure) {
            ADD_FAILURE() << "failed: " << utf8(failure.description());
        }

        EXPECT_EQ(snapshot(root.path()), expected);
    }
}

TEST(Rename, RenamesInTheRootOfTheCurrentDrive) {
    TempFolder folder;
    CurrentFolder current(folder.path());
    const std::wstring name = L"tarvane-root-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(::GetTickCount64()) + L".txt";
    const std::wstring drive = folder.path().substr(0, 2);
    writeFile(drive + L"\\" + name, "at the root");

    const bool renamed = [&] {
        try {
            renameInPlace(text(L"\\" + name), text(L"\\" + name + L".bak"));
            return true;
        } catch (const Failure&) {
            return false;
        }
    }();
    const std::optional<std::string> moved = tryReadFile(drive + L"\\" + name + L".bak");
    const bool oldStays = exists(drive + L"\\" + name);
    ::DeleteFileW((drive + L"\\" + name).c_str());
    ::DeleteFileW((drive + L"\\" + name + L".bak").c_str());
    EXPECT_TRUE(renamed);
    EXPECT_EQ(moved, std::optional<std::string>("at the root"));
    EXPECT_FALSE(oldStays);
}

TEST(Rename, RenamesInAFolderWhosePathIsLongerThanMaxPath) {
    TempFolder root;
    std::wstring relative;
    while (root.at(relative).size() <= MAX_PATH + 20) {
        relative += std::wstring(40, L'd') + L"\\";
        makeFolder(root, relative);
    }
    makeFile(root, relative + L"a.txt");
    Snapshot expected = snapshot(root.path());
    expected[key(relative + L"a.txt.bak")] = expected[key(relative + L"a.txt")];
    expected.erase(key(relative + L"a.txt"));

    EXPECT_TRUE(
        renames(text(root.at(relative + L"a.txt")), text(root.at(relative + L"a.txt.bak"))));

    EXPECT_EQ(snapshot(root.path()), expected);
}

// Another program exchanges the held folder with another one (Unix renameat2
// RENAME_EXCHANGE) between two renames: the next rename renames the entry of the held folder,
// wherever it is now, or fails; a file of the other folder is never renamed, nor is anything
// left changed on a failure. Under Wine the rename goes by the held folder's old path, into the
// other folder: the check after it must find its file under the new name in the held folder,
// and a file the held folder already held under that name is not its file.
TEST(HeldFolder, AnExchangeBetweenTwoRenamesNeverRenamesTheOtherFoldersFile) {
    const struct {
        const char* what;
        bool newNameTaken;  // the held folder holds b.txt.bak already; the other folder does not
    } cases[] = {{"the new name free", false}, {"the new name taken in the held folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        makeFolder(root, L"listed");
        makeFolder(root, L"other");
        for (const wchar_t* name : {L"a.txt", L"b.txt"}) {
            writeFile(literal(root.at(std::wstring(L"listed\\") + name)), "listed");
            writeFile(literal(root.at(std::wstring(L"other\\") + name)), "other");
        }
        if (c.newNameTaken) {
            writeFile(literal(root.at(L"listed\\b.txt.bak")), "taken");
        }
        HeldFolder held(text(root.at(L"listed\\")));
        held.rename(u"a.txt", u"a.txt.bak");
        root.runUnixCommands(
            "python3 -c 'import ctypes; assert ctypes.CDLL(None).renameat2(-100, b\"listed\", "
            "-100, b\"other\", 2) == 0'");
        // "other" is the held folder now.
        const Text failure = [&] {
            try {
                held.rename(u"b.txt", u"b.txt.bak");
            } catch (const Failure& f) {
                return f.description();
            }
            return Text();
        }();
        Snapshot expected = {
            {L"listed", {FILE_ATTRIBUTE_DIRECTORY, ""}},
            {L"listed/a.txt", {0, "other"}},
            {L"listed/b.txt", {0, "other"}},
            {L"other", {FILE_ATTRIBUTE_DIRECTORY, ""}},
            {L"other/a.txt.bak", {0, "listed"}},
            {failure.empty() ? L"other/b.txt.bak" : L"other/b.txt", {0, "listed"}},
        };
        if (c.newNameTaken) {
            EXPECT_FALSE(failure.empty());
            expected[L"other/b.txt.bak"] = {0, "taken"};
        }
        EXPECT_EQ(snapshot(root.path()), expected);
        RecordProperty(c.newNameTaken ? "failureWithTheNameTaken" : "failure",
                       failure.empty() ? "none" : "refused");
    }
}

// What GetFileInformationByHandle says of the file at `path`: its volume and file ID.
FileIdentity identityOf(const std::wstring& path) {
    const FileHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    check(static_cast<bool>(file), "CreateFileW");
    BY_HANDLE_FILE_INFORMATION information;
    check(::GetFileInformationByHandle(file.get(), &information), "GetFileInformationByHandle");
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// The identity a rename hands back is the one the system gives the file under its new name,
// and two files have two.
TEST(HeldFolder, ARenameHandsBackTheIdentityOfTheFileItRenamed) {
    TempFolder root;
    writeFile(root.at(L"a.txt"), "a");
    writeFile(root.at(L"b.txt"), "b");
    HeldFolder held(text(root.path() + L"\\"));

    const FileIdentity a = held.renameEntry(u"a.txt", u"a.txt.bak");
    const FileIdentity b = held.renameEntry(u"b.txt", u"b.txt.bak");

    EXPECT_EQ(a, identityOf(root.at(L"a.txt.bak")));
    EXPECT_EQ(b, identityOf(root.at(L"b.txt.bak")));
    EXPECT_NE(a.object, b.object);
    EXPECT_EQ(a.volume, held.identity().volume);
}

// The helper side of FileHolder: opens the file, says so, and waits to be released.
int holdFile(wchar_t** argv) {
    const HANDLE ready = reinterpret_cast<HANDLE>(std::stoull(argv[2]));
    const HANDLE release = reinterpret_cast<HANDLE>(std::stoull(argv[3]));
    const DWORD shareMode = static_cast<DWORD>(std::stoul(argv[4]));
    FileHandle file(::CreateFileW(argv[5], GENERIC_READ, shareMode, nullptr, OPEN_EXISTING,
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
