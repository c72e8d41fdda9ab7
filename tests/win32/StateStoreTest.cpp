// The Windows state folder and the held folder's identities, under Wine over real temporary
// folders: where the folder lies, writes, extension, a mapping another handle reads at once, a lock
// that keeps other handles out but lets them read, the list; a rename's witness, identify.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/Failure.h"
#include "platform/win32/Rename.h"
#include "platform/win32/StateStore.h"
#include "tests/RecordingWitness.h"
#include "tests/StateFileBytes.h"
#include "tests/win32/TempFolder.h"

namespace tarvane::win32 {
namespace {

using wintest::TempFolder;

// Checks the state folder and held folder code against real temporary folders, comparing results
// with what Win32 itself reports. The StateFolder tests cover the environment variable that places
// the folder, then one file's path through create, write, extend, map and lock, with a second
// handle reading what the first one stored. The HeldFolderIdentity test takes a file's identity by
// path before a rename, since that path is gone afterwards, and expects the witness and identify
// to give the same value.
FileIdentity identityAt(const std::wstring& path) {
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder as well as a file; without it the
    // lookup of "sub" would fail.
    const HANDLE file =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known =
        file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    if (!known) {
        throw std::runtime_error("no identity");
    }
    // The cast must come before the shift, as shifting a 32-bit value by 32 is undefined; high 1
    // and low 2 give 0x100000002.
    return {
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

TEST(StateFolder, LiesUnderLocalAppData) {
    // The old value is kept because the variable belongs to the whole process, and the last line
    // puts it back for later tests.
    wchar_t old[32768];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", old, 32768);
    ASSERT_GT(length, 0u) << "Wine sets LOCALAPPDATA";
    SetEnvironmentVariableW(L"LOCALAPPDATA", L"C:\\users\\u\\AppData\\Local");
    EXPECT_EQ(userStateFolder(), L"C:\\users\\u\\AppData\\Local\\Tarvane\\");
    // A trailing backslash in the variable must not be doubled in the result.
    SetEnvironmentVariableW(L"LOCALAPPDATA", L"D:\\Local\\");
    EXPECT_EQ(userStateFolder(), L"D:\\Local\\Tarvane\\");
    // A null value deletes the variable, so there is no base folder to build on.
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    EXPECT_THROW(userStateFolder(), Failure);
    SetEnvironmentVariableW(L"LOCALAPPDATA", old);
}

TEST(StateFolder, MakesItsFolderAndWritesExtendsMapsFlushesAndLocksItsFiles) {
    TempFolder root;
    StateStore store(root.at(L"Tarvane"));
    EXPECT_TRUE(store.list().empty());
    const std::unique_ptr<StateFile> file = store.create(u"run-1.journal");
    ASSERT_NE(file, nullptr);
    // A name already taken gives null, not an exception and not the existing file.
    EXPECT_EQ(store.create(u"run-1.journal"), nullptr);
    file->write(0, bytesOf("header"));
    // Writing past the end grows the file: offset 100 plus 4 bytes makes 104.
    file->write(100, bytesOf("plan"));
    EXPECT_EQ(file->size(), 104u);
    file->extend(3 * 4096 + 10);
    EXPECT_EQ(file->size(), 3u * 4096 + 10);
    file->flush();
    EXPECT_TRUE(file->tryLock());

    const std::span<std::byte> mapped = file->map(3 * 4096 + 10);
    EXPECT_EQ(std::memcmp(mapped.data(), "header", 6), 0);
    // Offset 8197 lies inside the third page, so the store is not page-aligned.
    std::memcpy(mapped.data() + 2 * 4096 + 5, "record", 6);
    const std::unique_ptr<StateFile> other = store.open(u"run-1.journal");
    // Locked, it is still read by others, and a store into the mapping is there at once.
    EXPECT_FALSE(other->tryLock());
    EXPECT_EQ(read(*other, 2 * 4096 + 5, 6), "record");
    EXPECT_EQ(read(*other, 100, 4), "plan");
    // The read starts at 12296 in a file of 12298 bytes, so 100 asked for yields 2, both zero from
    // the extension.
    EXPECT_EQ(read(*other, 3 * 4096 + 8, 100), std::string(2, '\0'));
    file->flush();

    store.create(u"run-2.journal");
    std::vector<StateFileInfo> files = store.list();
    // Sorted first, so the checks don't depend on the order list returns.
    std::sort(files.begin(), files.end(),
              [](const StateFileInfo& a, const StateFileInfo& b) { return a.name < b.name; });
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, u"run-1.journal");
    EXPECT_EQ(files[0].bytes, 3u * 4096 + 10);
    store.remove(u"run-2.journal");
    EXPECT_EQ(store.list().size(), 1u);
    EXPECT_THROW(store.open(u"run-2.journal"), Failure);
    EXPECT_THROW(store.create(u"a\\b"), Failure);
}

TEST(StateFolder, ALockGoesWithItsHandle) {
    TempFolder root;
    StateStore store(root.path());
    { store.create(u"run"); }
    {
        const std::unique_ptr<StateFile> first = store.open(u"run");
        ASSERT_TRUE(first->tryLock());
        // The second handle is refused even within one process, and it closes at the end of this
        // statement.
        EXPECT_FALSE(store.open(u"run")->tryLock());
    }
    // Nothing unlocked the file explicitly; destroying first at the end of the scope released it.
    EXPECT_TRUE(store.open(u"run")->tryLock());
}

TEST(HeldFolderIdentity, TheWitnessIsToldTheFileAndIdentifyFindsIt) {
    TempFolder root;
    root.file(L"a.txt");
    root.folder(L"sub");
    const FileIdentity file = identityAt(root.at(L"a.txt"));
    HeldFolder held(root.text());
    RecordingWitness refusing(true);
    // The refusing witness has seen the identity, yet a.txt remains and b.txt doesn't exist: the
    // witness is told before the rename takes effect, and its refusal stops it.
    EXPECT_THROW(held.rename(u"a.txt", u"b.txt", &refusing), Failure);
    EXPECT_EQ(refusing.seen, std::vector<FileIdentity>{file});
    EXPECT_NE(GetFileAttributesW(root.at(L"a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(root.at(L"b.txt").c_str()), INVALID_FILE_ATTRIBUTES);

    RecordingWitness witness;
    held.rename(u"a.txt", u"b.txt", &witness);
    EXPECT_EQ(witness.seen, std::vector<FileIdentity>{file});
    EXPECT_EQ(held.identify(u"b.txt"), file);
    // A missing name gives nullopt, while a name holding a separator throws.
    EXPECT_EQ(held.identify(u"a.txt"), std::nullopt);
    EXPECT_EQ(held.identify(u"sub"), identityAt(root.at(L"sub")));
    EXPECT_THROW(held.identify(u"x\\y"), Failure);
    EXPECT_NO_THROW(held.flush());
}

}  // namespace
}  // namespace tarvane::win32
