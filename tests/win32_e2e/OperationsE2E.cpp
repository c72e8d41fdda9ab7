// Drives the two operations of the real Tarvane.exe under Wine + Xvfb over real temporary folders:
// adding an extension on disk and replacing characters in the list. The program's path is the
// first argument.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Texts.h"
#include "tests/win32/TempFolder.h"
#include "tests/win32_e2e/Driver.h"
#include "window/Controls.h"

namespace tarvane {
namespace {

using e2e::names;
using e2e::Program;
using e2e::readFile;
using e2e::tree;
using e2e::TreeEntry;
using e2e::wide;
using e2e::writeFile;
using wintest::TempFolder;

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class OperationsE2E : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(m_program.window(), nullptr) << "no window appeared"; }

    // A file of the folder with its own contents (its name) and `attributes`.
    void addFile(const std::wstring& name, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
        const std::wstring path = m_folder.path() + L"\\" + name;
        writeFile(path, "contents of " + std::string(name.begin(), name.end()));
        if (attributes != FILE_ATTRIBUTE_NORMAL) {
            ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
            ASSERT_EQ(GetFileAttributesW(path.c_str()) & attributes, attributes)
                << "the file system keeps no such attributes";
        }
    }
    std::wstring prefix() const { return m_folder.path() + L"\\"; }

    void chooseAddExt(const std::wstring& extension) {
        m_program.click(Opt_AddExt);
        m_program.setText(Txt_Ext, extension);
    }
    void chooseReplace(const std::wstring& find, const std::wstring& replacement) {
        m_program.click(Opt_ReplaceStr);
        m_program.setText(Txt_Replace1, find);
        m_program.setText(Txt_Replace2, replacement);
    }

    Program m_program;
    TempFolder m_folder;
};

using AddExtE2E = OperationsE2E;

TEST_F(AddExtE2E, GivesEveryListedFileTheExtensionAndASecondRunFailsAtTheFirst) {
    addFile(L"a.txt");
    addFile(L"b.doc");
    addFile(L"只读.txt", FILE_ATTRIBUTE_READONLY);
    addFile(L"hidden.bin", FILE_ATTRIBUTE_HIDDEN);
    addFile(L"system.sys", FILE_ATTRIBUTE_SYSTEM);
    const std::vector<TreeEntry> before = tree(m_folder.path());
    ASSERT_TRUE(m_program.search(m_folder.path()));
    const std::vector<std::wstring> listed = m_program.entries();
    ASSERT_EQ(listed.size(), before.size());

    chooseAddExt(L"bak");
    EXPECT_EQ(m_program.start(texts::kOperationDone), wide(texts::kOperationDone));

    // Same contents, same attributes, each name with ".bak" behind its old extension.
    std::vector<TreeEntry> renamed = before;
    for (TreeEntry& entry : renamed) {
        entry.path += L".bak";
    }
    const std::vector<TreeEntry> after = tree(m_folder.path());
    EXPECT_EQ(after, renamed);
    EXPECT_EQ(m_program.entries(), listed) << "the list keeps the old names";
    EXPECT_EQ(m_program.text(Txt_Path), prefix());

    // The first entry no longer names a file: the run fails there and renames nothing.
    EXPECT_EQ(m_program.start(texts::kOperationFailed), wide(texts::kOperationFailed));
    EXPECT_EQ(m_program.text(Txt_Path), L"");
    EXPECT_EQ(tree(m_folder.path()), after) << "no file may get a second extension";
}

TEST_F(AddExtE2E, StopsAtTheFirstRenameThatFailsAndOverwritesNothing) {
    for (const wchar_t* name : {L"f1.txt", L"f2.txt", L"f3.txt", L"f4.txt", L"f5.txt"}) {
        addFile(name);
    }
    ASSERT_TRUE(m_program.search(m_folder.path()));
    const std::vector<std::wstring> listed = m_program.entries();
    ASSERT_EQ(listed.size(), 5u);
    std::vector<std::string> contents;
    for (const std::wstring& entry : listed) {
        contents.push_back(readFile(entry).value_or(""));
    }
    // Made after the search, so the list still holds five entries and the third's new name is
    // taken.
    writeFile(listed[2] + L".bak", "already here");

    chooseAddExt(L"bak");
    EXPECT_EQ(m_program.start(texts::kOperationFailed), wide(texts::kOperationFailed));
    EXPECT_EQ(m_program.text(Txt_Path), L"");
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(i);
        if (i < 2) {
            EXPECT_FALSE(exists(listed[i]));
            EXPECT_EQ(readFile(listed[i] + L".bak"), contents[i]);
        } else {
            EXPECT_EQ(readFile(listed[i]), contents[i]) << "keeps its old name";
        }
        if (i > 2) {
            EXPECT_FALSE(exists(listed[i] + L".bak"));
        }
    }
    EXPECT_EQ(readFile(listed[2] + L".bak"), std::optional<std::string>("already here"));
}

TEST_F(AddExtE2E, AnEmptyExtensionRenamesNothingAndKeepsThePathBox) {
    addFile(L"a.txt");
    addFile(L"b.txt");
    const std::vector<TreeEntry> before = tree(m_folder.path());
    ASSERT_TRUE(m_program.search(m_folder.path()));

    chooseAddExt(L"");
    EXPECT_EQ(m_program.start(texts::kNoExtension), wide(texts::kNoExtension));
    EXPECT_EQ(tree(m_folder.path()), before);
    EXPECT_EQ(m_program.text(Txt_Path), prefix());
}

TEST_F(AddExtE2E, AnExtensionThatLeavesTheFileOrItsFolderFailsAndMovesNothing) {
    // root\a\b\file.txt is the one listed file; the rest of the tree must stay as it is too.
    m_folder.folder(L"a");
    m_folder.folder(L"a\\b");
    addFile(L"a\\b\\file.txt");
    addFile(L"a\\other.txt");
    const std::vector<TreeEntry> before = tree(m_folder.path());

    const wchar_t* extensions[] = {
        L"bak\\..\\..\\x",          // root\a\x
        L"bak/../../x",             // the same with the other separator
        L"bak\\..\\..\\..\\x",      // root\x
        L"bak\\..\\..\\..\\..\\x",  // above the temporary folder
        L"bak\\..\\y",              // root\a\b\y: the folder, but not the file's own name
        L"bak:stream",              // a name Windows does not let a file hold
    };
    for (const wchar_t* extension : extensions) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(extension)));
        ASSERT_TRUE(m_program.search(m_folder.path() + L"\\a\\b"));
        ASSERT_EQ(m_program.entries().size(), 1u);
        chooseAddExt(extension);
        EXPECT_EQ(m_program.start(texts::kOperationFailed), wide(texts::kOperationFailed));
        EXPECT_EQ(m_program.text(Txt_Path), L"");
        EXPECT_EQ(tree(m_folder.path()), before);
    }
    // Nothing landed beside the temporary folder either.
    std::wstring parent = m_folder.path().substr(0, m_folder.path().rfind(L'\\'));
    EXPECT_FALSE(exists(parent + L"\\x"));
}

// Names as the listing gives them under Wine, beside same-named folders and a Unix name "x\\y"
// beside a folder x holding y: the files listed get the extension, each itself; the folders,
// the planted name and the file y are left as they are.
TEST_F(AddExtE2E, RenamesEachListedFileItselfAndNoSameNamedFolderOrPlantedName) {
    m_folder.folder(L"photos");
    addFile(L"photos\\p.jpg");
    m_folder.folder(L"x");
    addFile(L"x\\y");
    addFile(L"a.txt");
    for (const wchar_t* name : {L"photos.", L"x.", L"x "}) {
        writeFile(L"\\\\?\\" + prefix() + name, "mine");  // literal: the name as it is
    }
    m_folder.runUnixCommands("echo planted > 'x\\y'");
    const std::vector<TreeEntry> before = tree(m_folder.path());
    ASSERT_TRUE(m_program.search(m_folder.path()));
    std::vector<std::wstring> listed = m_program.entries();
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, (std::vector<std::wstring>{prefix() + L"a.txt", prefix() + L"photos.",
                                                 prefix() + L"x ", prefix() + L"x."}));

    chooseAddExt(L"bak");
    EXPECT_EQ(m_program.start(texts::kOperationDone), wide(texts::kOperationDone));

    const std::vector<std::wstring> after = names(tree(m_folder.path()));
    EXPECT_EQ(after,
              (std::vector<std::wstring>{L"a.txt.bak", L"photos", L"photos..bak", L"photos\\p.jpg",
                                         L"x", L"x .bak", L"x..bak", L"x\\y", L"x\\y"}))
        << "the planted name x\\y stays beside the folder x and its file y";
    EXPECT_EQ(readFile(prefix() + L"x\\y"), std::optional<std::string>("contents of x\\y"));
    EXPECT_EQ(readFile(prefix() + L"photos\\p.jpg"),
              std::optional<std::string>("contents of photos\\p.jpg"));
    EXPECT_EQ(before.size(), after.size());
}

// A replace can turn an entry into a path that names a folder or leaves the searched folder;
// adding an extension then fails at that entry and changes nothing anywhere in the tree.
TEST_F(AddExtE2E, AnEntryAReplaceMadeIntoAFolderOrAPathOutsideFailsAndTouchesNothing) {
    m_folder.folder(L"in");
    addFile(L"in\\a.txt");
    m_folder.folder(L"in\\sub");
    addFile(L"in\\sub\\inner.txt");
    addFile(L"outside.txt");
    const std::vector<TreeEntry> before = tree(m_folder.path());

    const wchar_t* replacements[] = {L"sub", L"..\\outside.txt", L".\\..\\outside.txt",
                                     L"sub\\..\\..\\outside.txt", L"\\a.txt"};
    for (const wchar_t* replacement : replacements) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(replacement)));
        ASSERT_TRUE(m_program.search(prefix() + L"in"));
        ASSERT_EQ(m_program.entries(), std::vector<std::wstring>{prefix() + L"in\\a.txt"});
        chooseReplace(L"a.txt", replacement);
        EXPECT_EQ(m_program.start(texts::kOperationDone), wide(texts::kOperationDone));
        ASSERT_EQ(m_program.entries(), std::vector<std::wstring>{prefix() + L"in\\" + replacement});

        chooseAddExt(L"bak");
        EXPECT_EQ(m_program.start(texts::kOperationFailed), wide(texts::kOperationFailed));
        EXPECT_EQ(tree(m_folder.path()), before);
    }
}

using ReplaceE2E = OperationsE2E;

TEST_F(ReplaceE2E, RewritesTheFileNameOfEveryEntryAndLeavesTheDiskAlone) {
    // The folder's own name holds an "a" ("tarvane-..."), which must stay as it is.
    ASSERT_NE(m_folder.path().find(L'a'), std::wstring::npos);
    addFile(L"banana.txt");
    addFile(L"cab.doc");
    addFile(L"xyz.txt");
    const std::vector<TreeEntry> before = tree(m_folder.path());
    ASSERT_TRUE(m_program.search(m_folder.path()));
    const std::vector<std::wstring> listed = m_program.entries();

    chooseReplace(L"a", L"Q");
    EXPECT_EQ(m_program.start(texts::kOperationDone), wide(texts::kOperationDone));
    std::vector<std::wstring> expected;
    for (const std::wstring& entry : listed) {
        const std::wstring name = entry.substr(prefix().size());
        expected.push_back(prefix() + (name == L"banana.txt" ? L"bQnQnQ.txt"
                                       : name == L"cab.doc"  ? L"cQb.doc"
                                                             : name));
    }
    EXPECT_EQ(m_program.entries(), expected);
    EXPECT_EQ(tree(m_folder.path()), before) << "the disk is never touched";
}

TEST_F(ReplaceE2E, AnEmptyFindOrReplacementTextLeavesTheListAlone) {
    addFile(L"banana.txt");
    ASSERT_TRUE(m_program.search(m_folder.path()));
    const std::vector<std::wstring> listed = m_program.entries();
    const struct {
        const wchar_t* find;
        const wchar_t* replacement;
    } cases[] = {{L"", L"Q"}, {L"a", L""}, {L"", L""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.find) + L"|" + c.replacement));
        chooseReplace(c.find, c.replacement);
        EXPECT_EQ(m_program.start(texts::kBadInput), wide(texts::kBadInput));
        EXPECT_EQ(m_program.entries(), listed);
    }
}

TEST_F(ReplaceE2E, ShowsTheProgressOfEachEntryWhileItRuns) {
    // The window shows a changed status line at most 20 times a second while a loop runs: enough
    // entries for the run to last several of those showings.
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i) {
        m_folder.file(L"file" + std::to_wstring(i) + L".txt");
    }
    ASSERT_TRUE(m_program.search(m_folder.path()));
    ASSERT_EQ(m_program.entries().size(), static_cast<std::size_t>(kFiles));
    chooseReplace(L"file", L"doc");

    // Every status text seen until the run ends. A sent WM_GETTEXT is answered whenever the loop
    // lets events run, so most polls land between two entries. The run takes as long as the
    // machine needs (a minute on two busy cores): the test gives up only when the status line has
    // stood still for the patience.
    m_program.setText(lbl_State, L"");
    m_program.click(Btn_Start);
    const std::wstring progress = wide(texts::kPleaseWait) + L"(";
    const std::wstring done = wide(texts::kOperationDone);
    std::vector<int> indices;
    std::set<std::wstring> others;
    ULONGLONG deadline = GetTickCount64() + e2e::kPatienceMs;
    std::wstring status;
    while (status != done && GetTickCount64() < deadline) {
        const std::wstring before = status;
        status = m_program.text(lbl_State);
        if (status != before) {
            deadline = GetTickCount64() + e2e::kPatienceMs;
        }
        if (status.rfind(progress, 0) == 0) {
            const std::wstring rest = status.substr(progress.size());
            const std::wstring suffix = L"/" + std::to_wstring(kFiles) + L")";
            const std::size_t digits = rest.find_first_not_of(L"0123456789");
            if (digits > 0 && digits != std::wstring::npos && rest.substr(digits) == suffix) {
                indices.push_back(std::stoi(rest.substr(0, digits)));
            } else {
                others.insert(status);
            }
        } else if (!status.empty() && status != done && status != wide(texts::kPleaseWait)) {
            others.insert(status);
        }
    }
    ASSERT_EQ(status, done);
    EXPECT_TRUE(others.empty()) << "unexpected status " << testing::PrintToString(*others.begin());
    ASSERT_FALSE(indices.empty()) << "no progress text was seen";
    EXPECT_TRUE(std::is_sorted(indices.begin(), indices.end()));
    EXPECT_GE(indices.front(), 0);
    EXPECT_LT(indices.back(), kFiles) << "the index never reaches the count";
    for (const std::wstring& entry : m_program.entries()) {
        EXPECT_EQ(entry.substr(prefix().size(), 3), L"doc");
    }
}

}  // namespace
}  // namespace tarvane

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!tarvane::e2e::programFromArguments(argc, argv, "operations_e2e PATH-TO-Tarvane.exe")) {
        return 2;
    }
    return RUN_ALL_TESTS();
}
