// The Win32 folder listing over real temporary folders: which entries it yields, how it ends,
// which texts it refuses. Runs under Wine; uses win32::Files and the system only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "operations/Search.h"
#include "platform/win32/Files.h"
#include "tests/Listing.h"
#include "tests/win32/TempFolder.h"

namespace tarvane::win32 {
namespace {

using wintest::TempFolder;

// Copies unit for unit with no conversion: wchar_t is 16 bits wide on Windows, so a surrogate pair
// stays two units and a name compares equal to what the listing yields.
Text textOf(const std::wstring& units) {
    return Text(units.begin(), units.end());
}

// Each test gets a new folder and a new Files. Members are destroyed in reverse order, so m_files
// goes before the folder it may still be listing.
class FilesTest : public ::testing::Test {
  protected:
    // Ends in a separator because the tests, like the listing, append the next name or part
    // straight to it.
    Text folderText() const { return textOf(m_folder.path()) + u"\\"; }

    TempFolder m_folder;
    Files m_files;
};

TEST_F(FilesTest, ListsFilesWhateverTheirFlagsAndNoFolder) {
    m_folder.file(L"plain.txt");
    m_folder.file(L"readonly.txt", FILE_ATTRIBUTE_READONLY);
    m_folder.file(L"hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    m_folder.file(L"system.txt", FILE_ATTRIBUTE_SYSTEM);
    m_folder.file(L"all.txt",
                  FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    m_folder.folder(L"sub");
    m_folder.folder(L"hiddensub");
    // The hidden flag is set on a folder to show that a selection admitting hidden files still
    // does not let a hidden folder through.
    SetFileAttributesW((m_folder.path() + L"\\hiddensub").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);

    const std::vector<Text> expected{u"all.txt", u"hidden.txt", u"plain.txt", u"readonly.txt",
                                     u"system.txt"};
    EXPECT_EQ(sorted(listAll(m_files, folderText())), expected);
}

// The selection adds kinds of entry to the ordinary ones: with 0 plain.txt and readonly.txt are
// listed, and kHidden adds hidden.txt but not system.txt. The read-only flag never keeps a file
// out.
TEST_F(FilesTest, SelectionLeavesOutFlagsItDoesNotHold) {
    m_folder.file(L"plain.txt");
    m_folder.file(L"readonly.txt", FILE_ATTRIBUTE_READONLY);
    m_folder.file(L"hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    m_folder.file(L"system.txt", FILE_ATTRIBUTE_SYSTEM);
    m_folder.folder(L"sub");

    struct Case {
        unsigned selection;
        std::vector<Text> expected;
    };
    // With kDirectory the folder sub joins the files, yet "." and ".." are not expected among the
    // names.
    const Case cases[] = {
        {0, {u"plain.txt", u"readonly.txt"}},
        {attributes::kHidden, {u"hidden.txt", u"plain.txt", u"readonly.txt"}},
        {attributes::kSystem, {u"plain.txt", u"readonly.txt", u"system.txt"}},
        {attributes::kDirectory, {u"plain.txt", u"readonly.txt", u"sub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        EXPECT_EQ(sorted(listAll(m_files, folderText(), c.selection)), c.expected);
    }
}

TEST_F(FilesTest, EmptyFolderAndFolderOfFoldersYieldNothing) {
    // A start returns the first name itself, so an empty text means that nothing matched. The
    // system reports "." and ".." even in an empty folder, and neither may come back here.
    EXPECT_EQ(m_files.startListing(folderText(), kSearchSelection), Text());
    m_folder.folder(L"a");
    m_folder.folder(L"b");
    EXPECT_EQ(m_files.startListing(folderText(), kSearchSelection), Text());
}

// A folder that is not there counts as an empty result, not as a failure of the start. The same
// holds for a path that treats file.txt as a folder.
TEST_F(FilesTest, MissingFolderOrFileYieldsNothing) {
    m_folder.file(L"file.txt");
    const Text cases[] = {
        folderText() + u"missing\\",
        folderText() + u"missing\\deeper\\",
        folderText() + u"file.txt\\",
    };
    for (const Text& folder : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(folder.begin(), folder.end())));
        EXPECT_EQ(m_files.startListing(folder, kSearchSelection), Text());
        // A start that found nothing leaves no listing open, so asking for the next name throws
        // instead of giving another empty text.
        EXPECT_THROW(m_files.nextName(), Failure);
    }
}

TEST_F(FilesTest, RefusesTextsTheSystemCannotSearch) {
    const Text cases[] = {
        u"C:\\a<b>\\",
        u"C:\\a|b\\",
        u"C:\\a\"b\\",
        folderText() + Text(1, u'\0') + u"x\\",
    };
    for (const Text& folder : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(folder.begin(), folder.end())));
        try {
            m_files.startListing(folder, kSearchSelection);
            ADD_FAILURE() << "the start did not fail";
        } catch (const Failure& failure) {
            EXPECT_FALSE(failure.description().empty());
            // System messages usually end in a line break; the description must come without it.
            EXPECT_NE(failure.description().back(), u'\n');
        }
        EXPECT_THROW(m_files.nextName(), Failure) << "a failed start holds nothing";
    }
}

TEST_F(FilesTest, InnerNulIsNeverCutShort) {
    // Cut at the NUL the text would name the temporary folder itself, which holds a file.
    m_folder.file(L"a.txt");
    EXPECT_THROW(m_files.startListing(folderText() + Text(1, u'\0'), kSearchSelection), Failure);
}

// With one file the calls give "only.txt", then the empty text that marks the end, then a Failure.
// The end is reported once, and the same object can start again afterwards.
TEST_F(FilesTest, NextAfterTheEndFailsUntilANewStart) {
    m_folder.file(L"only.txt");
    EXPECT_EQ(m_files.startListing(folderText(), kSearchSelection), u"only.txt");
    EXPECT_EQ(m_files.nextName(), Text());
    EXPECT_THROW(m_files.nextName(), Failure);
    EXPECT_EQ(m_files.startListing(folderText(), kSearchSelection), u"only.txt");
}

TEST_F(FilesTest, EndListingReleasesTheCursor) {
    m_folder.file(L"a.txt");
    m_folder.file(L"b.txt");
    // Only the first of two names is taken, so the listing is still open when endListing is
    // called.
    EXPECT_FALSE(m_files.startListing(folderText(), kSearchSelection).empty());
    m_files.endListing();
    EXPECT_THROW(m_files.nextName(), Failure);
    // The handle is really closed: the folder can be removed now.
    DeleteFileW((m_folder.path() + L"\\a.txt").c_str());
    DeleteFileW((m_folder.path() + L"\\b.txt").c_str());
    EXPECT_TRUE(RemoveDirectoryW(m_folder.path().c_str()));
    // Puts the folder back, so that m_folder again stands for an existing one when the fixture is
    // torn down.
    CreateDirectoryW(m_folder.path().c_str(), nullptr);
}

TEST_F(FilesTest, NewStartAbandonsTheOldListing) {
    m_folder.file(L"a1.txt");
    m_folder.file(L"a2.txt");
    m_folder.folder(L"other");
    const Text other = folderText() + u"other\\";
    TempFolder second;
    second.file(L"b1.txt");
    second.file(L"b2.txt");

    EXPECT_FALSE(m_files.startListing(folderText(), kSearchSelection).empty());
    // The start already consumes the first name, so it seeds the vector and the loop adds the
    // rest. One of a1.txt and a2.txt was still unread, and would show up here if the old listing
    // lived on.
    std::vector<Text> names{m_files.startListing(textOf(second.path()) + u"\\", kSearchSelection)};
    for (Text name = m_files.nextName(); !name.empty(); name = m_files.nextName()) {
        names.push_back(name);
    }
    EXPECT_EQ(sorted(names), (std::vector<Text>{u"b1.txt", u"b2.txt"}));
    EXPECT_EQ(m_files.startListing(other, kSearchSelection), Text());
}

// The last name is outside the 16-bit range: U+1F600 is stored as the two units D83D DE00, which
// must come back together and in order.
TEST_F(FilesTest, NonAsciiNamesRoundTrip) {
    const std::vector<std::wstring> names{L"照片.jpg", L"文件 名（一）.txt", L"Ünïcødé.dat",
                                          L"日本語テキスト.txt", L"\U0001F600.txt"};
    for (const std::wstring& name : names) {
        m_folder.file(name);
    }
    std::vector<Text> expected;
    for (const std::wstring& name : names) {
        expected.push_back(textOf(name));
    }
    const std::vector<Text> listed = sorted(listAll(m_files, folderText()));
    EXPECT_EQ(listed, sorted(expected));
    // A listed name opens the very file it came from.
    for (const Text& name : listed) {
        const std::wstring full = m_folder.path() + L"\\" + std::wstring(name.begin(), name.end());
        EXPECT_NE(GetFileAttributesW(full.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// Under Wine a Unix name may hold "\\", and FindFirstFileW yields it as it is. Folder text and
// name would then read as another path ("x\\y" the file y of the sub-folder x, "..\\victim" a
// file above the folder), so such names are left out and every other name is listed.
TEST_F(FilesTest, LeavesOutUnixNamesHoldingABackslash) {
    m_folder.folder(L"x");
    m_folder.file(L"x\\y");
    m_folder.file(L"plain.txt");
    // Inside the shell's single quotes a backslash is an ordinary character, so '..\victim'
    // creates one oddly named file in this folder and nothing above it.
    m_folder.runUnixCommands(
        "echo planted > 'x\\y' && echo planted > '..\\victim' && "
        "echo planted > 'a\\b\\c.txt' && echo planted > 'ends\\' && echo c > 'c:d'");

    // A colon does not exclude a name; only the backslash does.
    const std::vector<Text> expected{u"c:d", u"plain.txt"};
    EXPECT_EQ(sorted(listAll(m_files, folderText())), expected);
    // The real file y is still found by listing x itself.
    EXPECT_EQ(sorted(listAll(m_files, folderText() + u"x\\")), std::vector<Text>{u"y"});
}

TEST_F(FilesTest, RelativeFolderIsTakenFromTheCurrentDirectory) {
    m_folder.file(L"rel.txt");
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(m_folder.path().c_str()));
    // Both listings run while the folder is current, because a relative text is resolved at the
    // call. The results are compared only after the switch back.
    const std::vector<Text> here = listAll(m_files, u".\\");
    const std::vector<Text> empty = listAll(m_files, u"");
    // The current directory belongs to the whole process, and Windows does not remove a folder
    // that is in use as one, so it is restored before the fixture ends.
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(here, std::vector<Text>{u"rel.txt"});
    EXPECT_EQ(empty, std::vector<Text>{u"rel.txt"}) << "an empty folder text is the current one";
}

}  // namespace
}  // namespace tarvane::win32
