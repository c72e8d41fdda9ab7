// Add extension in the real Tarvane.exe under Wine renames only what the search listed, in the
// folder it listed: a folder typed while the search runs, the listed folder exchanged with
// another by a Unix process during the run, a replacement that makes a path into a sub-folder,
// and the folder texts users type. The program's path is the first argument.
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

using e2e::Program;
using e2e::tree;
using e2e::TreeEntry;
using e2e::wide;
using e2e::writeFile;
using wintest::TempFolder;

void fill(const TempFolder& root, const std::wstring& folder, int count, const std::string& tag) {
    root.folder(folder);
    for (int i = 0; i < count; ++i) {
        writeFile(root.at(folder + L"\\f" + std::to_wstring(i) + L".txt"), tag + std::to_string(i));
    }
}

std::vector<TreeEntry> withBak(std::vector<TreeEntry> entries) {
    for (TreeEntry& entry : entries) {
        entry.path += L".bak";
    }
    return entries;
}

// The system's number for a folder: which folder a path leads to now.
std::optional<ULONGLONG> folderIndex(const std::wstring& path) {
    HANDLE folder = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(folder, &information);
    CloseHandle(folder);
    if (!known) {
        return std::nullopt;
    }
    return (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
}

// How `after` differs from `before`, name by name: empty when they are equal.
std::string changes(const std::vector<TreeEntry>& before, const std::vector<TreeEntry>& after) {
    std::set<std::wstring> was, is;
    for (const TreeEntry& e : before) {
        was.insert(e.path + L"|" + std::wstring(e.contents.begin(), e.contents.end()));
    }
    for (const TreeEntry& e : after) {
        is.insert(e.path + L"|" + std::wstring(e.contents.begin(), e.contents.end()));
    }
    int gone = 0, added = 0;
    std::wstring example;
    for (const std::wstring& e : was) {
        if (!is.count(e)) {
            ++gone;
            example = example.empty() ? L"-" + e : example;
        }
    }
    for (const std::wstring& e : is) {
        if (!was.count(e)) {
            ++added;
            example = example.size() < 80 ? example + L" +" + e : example;
        }
    }
    if (gone == 0 && added == 0) {
        return "";
    }
    return std::to_string(gone) + " gone, " + std::to_string(added) + " new, e.g. " +
           std::string(example.begin(), example.end());
}

bool waitForFile(const std::wstring& path) {
    for (int i = 0; i < 3000; ++i) {
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return true;
        }
        Sleep(10);
    }
    return false;
}

// The program takes a sent message between two entries of its search: the count is read without
// a pause until it reaches 50 and the other folder is typed at once, and the count read after the
// text was taken tells whether the search still ran then. A fast machine can list the rest before
// the text arrives: such a trial is made again, and one of them must have typed during the search.
TEST(ListedFolderE2E, AFolderTypedDuringTheSearchRenamesOnlyTheListedFolder) {
    constexpr int kFiles = 300;
    constexpr int kTrials = 5;
    bool typedWhileSearching = false;
    for (int trial = 0; trial < kTrials && !typedWhileSearching; ++trial) {
        SCOPED_TRACE(trial);
        TempFolder root;
        fill(root, L"listed", kFiles, "listed ");
        fill(root, L"typed", kFiles, "typed ");
        const std::vector<TreeEntry> listedBefore = tree(root.at(L"listed"));
        const std::vector<TreeEntry> typedBefore = tree(root.at(L"typed"));

        Program program;
        ASSERT_NE(program.window(), nullptr);
        program.setText(lbl_State, L"");
        program.setText(Txt_Path, root.at(L"listed"));
        program.click(Btn_Search);
        // The user types another folder while the search lists the first one.
        const HWND list = program.control(Lst_Result);
        const ULONGLONG deadline = GetTickCount64() + e2e::kPatienceMs;
        while (SendMessageW(list, LB_GETCOUNT, 0, 0) < 50) {
            ASSERT_LT(GetTickCount64(), deadline) << "the search listed fewer than 50 files";
        }
        program.setText(Txt_Path, root.at(L"typed\\"));
        typedWhileSearching = SendMessageW(list, LB_GETCOUNT, 0, 0) < kFiles;
        const std::optional<std::wstring> done =
            program.waitForStatus(wide(texts::kSearchDonePrefix));
        ASSERT_TRUE(done.has_value());
        ASSERT_EQ(*done, wide(texts::kSearchDonePrefix) + std::to_wstring(kFiles) +
                             wide(texts::kSearchDoneSuffix));
        for (const std::wstring& entry : program.entries()) {
            ASSERT_EQ(entry.rfind(root.at(L"listed\\"), 0), 0u);
        }

        program.click(Opt_AddExt);
        program.setText(Txt_Ext, L"bak");
        EXPECT_EQ(program.start(texts::kOperationDone), wide(texts::kOperationDone));
        EXPECT_EQ(tree(root.at(L"listed")), withBak(listedBefore));
        EXPECT_EQ(tree(root.at(L"typed")), typedBefore);
        RecordProperty("trials", trial + 1);
    }
    EXPECT_TRUE(typedWhileSearching) << "every search had ended before the text was typed";
}

// Each listed file under its old name or, for a prefix of the list, under its new one.
bool renamedAPrefix(const std::vector<std::wstring>& listed, const std::wstring& folder,
                    std::size_t& renamed) {
    renamed = 0;
    while (renamed < listed.size() &&
           GetFileAttributesW((folder + listed[renamed] + L".bak").c_str()) !=
               INVALID_FILE_ATTRIBUTES) {
        ++renamed;
    }
    for (std::size_t i = renamed; i < listed.size(); ++i) {
        if (GetFileAttributesW((folder + listed[i]).c_str()) == INVALID_FILE_ATTRIBUTES) {
            return false;
        }
    }
    return true;
}

// A Unix process exchanges the listed folder with another one (renameat2 RENAME_EXCHANGE) once
// the run has renamed its first file: the run renames the listed files in the folder they were
// listed in, wherever it is now, and stops in the failure path where it can no longer; never a
// file of the other folder. (Under Wine a folder exchanged again and again while a rename is
// under way can still misplace the file of that rename: Wine renames by paths.)
TEST(ListedFolderE2E, AFolderExchangedDuringTheRunNeverHasItsFilesRenamed) {
    constexpr int kFiles = 1000;
    constexpr int kTrials = 3;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(trial);
        TempFolder root;
        fill(root, L"listed", kFiles, "listed ");
        fill(root, L"other", kFiles, "other ");
        const std::optional<ULONGLONG> listedIndex = folderIndex(root.at(L"listed"));
        ASSERT_TRUE(listedIndex.has_value());
        const std::vector<TreeEntry> otherBefore = tree(root.at(L"other"));

        Program program;
        ASSERT_NE(program.window(), nullptr);
        ASSERT_TRUE(program.search(root.at(L"listed")));
        std::vector<std::wstring> listed;
        for (const std::wstring& entry : program.entries()) {
            listed.push_back(entry.substr(entry.rfind(L'\\') + 1));
        }
        program.click(Opt_AddExt);
        program.setText(Txt_Ext, L"bak");

        root.runUnixCommands(
            "nohup python3 -c '\n"
            "import ctypes, os\n"
            "libc = ctypes.CDLL(None, use_errno=True)\n"
            "open(\"ready\", \"w\").close()\n"
            "while not os.path.exists(\"stop\"):\n"
            "    if any(n.endswith(\".bak\") for n in os.listdir(\"listed\")):\n"
            "        libc.renameat2(-100, b\"listed\", -100, b\"other\", 2)\n"
            "        break\n"
            "open(\"stopped\", \"w\").close()\n"
            "' >/dev/null 2>&1 &");
        ASSERT_TRUE(waitForFile(root.at(L"ready")));
        program.setText(lbl_State, L"");
        program.click(Btn_Start);
        const std::optional<std::wstring> status =
            e2e::waitFor([&]() -> std::optional<std::wstring> {
                const std::wstring text = program.text(lbl_State);
                if (text == wide(texts::kOperationDone) || text == wide(texts::kOperationFailed)) {
                    return text;
                }
                return std::nullopt;
            });
        writeFile(root.at(L"stop"), "");
        ASSERT_TRUE(waitForFile(root.at(L"stopped")));
        ASSERT_TRUE(status.has_value());

        // The listed folder is wherever its number is now.
        const bool moved = folderIndex(root.at(L"listed")) != listedIndex;
        const std::wstring listedNow = root.at(moved ? L"other\\" : L"listed\\");
        const std::wstring otherNow = root.at(moved ? L"listed" : L"other");
        EXPECT_EQ(changes(otherBefore, tree(otherNow)), "")
            << "files of the other folder were touched";
        std::size_t renamed = 0;
        EXPECT_TRUE(renamedAPrefix(listed, listedNow, renamed));
        EXPECT_EQ(tree(listedNow.substr(0, listedNow.size() - 1)).size(), listed.size());
        if (*status == wide(texts::kOperationDone)) {
            EXPECT_EQ(renamed, listed.size());
        } else {
            EXPECT_EQ(program.text(Txt_Path), L"");
        }
        RecordProperty("trial" + std::to_string(trial),
                       std::to_string(renamed) + (moved ? " renamed, moved" : " renamed"));
    }
}

TEST(ListedFolderE2E, AReplacementThatMakesAPathIntoASubFolderIsRefusedAtThatEntry) {
    TempFolder root;
    root.folder(L"in");
    for (const wchar_t* name : {L"1.txt", L"2.txt", L"3.txt"}) {
        writeFile(root.at(std::wstring(L"in\\") + name), "own");
    }
    root.folder(L"in\\sub");
    writeFile(root.at(L"in\\sub\\s.txt"), "inner");
    const std::vector<TreeEntry> subBefore = tree(root.at(L"in\\sub"));

    Program program;
    ASSERT_NE(program.window(), nullptr);
    ASSERT_TRUE(program.search(root.at(L"in")));
    const std::vector<std::wstring> listed = program.entries();
    ASSERT_EQ(listed.size(), 3u);
    for (const wchar_t* replacement : {L"sub\\s.txt", L"sub/s.txt"}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(replacement)));
        ASSERT_TRUE(program.search(root.at(L"in")));
        program.click(Opt_ReplaceStr);
        program.setText(Txt_Replace1, listed[0].substr(listed[0].rfind(L'\\') + 1));
        program.setText(Txt_Replace2, replacement);
        EXPECT_EQ(program.start(texts::kOperationDone), wide(texts::kOperationDone));
        program.click(Opt_AddExt);
        program.setText(Txt_Ext, L"bak");
        EXPECT_EQ(program.start(texts::kOperationFailed), wide(texts::kOperationFailed));
        EXPECT_EQ(tree(root.at(L"in\\sub")), subBefore);
        // The refused entry is the first: nothing was renamed.
        for (const std::wstring& entry : listed) {
            EXPECT_NE(GetFileAttributesW(entry.c_str()), INVALID_FILE_ATTRIBUTES);
        }
    }
}

// Another program saves z.txt in the listed folder after the search; a replacement turns the
// first entry into z.txt's path. The run is refused there: z.txt was never listed.
TEST(ListedFolderE2E, ANameTheSearchDidNotListIsRefusedAtItsEntry) {
    TempFolder root;
    root.folder(L"in");
    writeFile(root.at(L"in\\a.txt"), "alpha");
    writeFile(root.at(L"in\\b.txt"), "beta");

    Program program;
    ASSERT_NE(program.window(), nullptr);
    ASSERT_TRUE(program.search(root.at(L"in")));
    const std::vector<std::wstring> listed = program.entries();
    ASSERT_EQ(listed.size(), 2u);
    writeFile(root.at(L"in\\z.txt"), "saved later");
    const std::vector<TreeEntry> before = tree(root.at(L"in"));
    program.click(Opt_ReplaceStr);
    program.setText(Txt_Replace1, listed[0].substr(listed[0].rfind(L'\\') + 1));
    program.setText(Txt_Replace2, L"z.txt");
    EXPECT_EQ(program.start(texts::kOperationDone), wide(texts::kOperationDone));
    ASSERT_EQ(program.entries().front(), root.at(L"in\\z.txt"));
    program.click(Opt_AddExt);
    program.setText(Txt_Ext, L"bak");
    EXPECT_EQ(program.start(texts::kOperationFailed), wide(texts::kOperationFailed));
    EXPECT_EQ(tree(root.at(L"in")), before);
    EXPECT_EQ(program.text(Txt_Path), L"");
}

// The folder texts users type, each leading to root\in: a.txt becomes a.txt.bak and nothing
// else changes; the entries keep the text as typed.
TEST(ListedFolderE2E, EveryTypedFormOfTheFolderRenamesExactlyTheListedFile) {
    struct Case {
        const char* what;
        const wchar_t* current;  // the program's current folder under the root; null: this one's
        std::wstring (*folder)(const TempFolder& root);
    };
    const Case cases[] = {
        {"forward slashes", nullptr,
         [](const TempFolder& r) {
             std::wstring folder = r.at(L"in/");
             for (wchar_t& unit : folder) {
                 unit = unit == L'\\' ? L'/' : unit;
             }
             return folder;
         }},
        {"a doubled separator", nullptr, [](const TempFolder& r) { return r.at(L"in\\\\"); }},
        {"through sub\\..", nullptr, [](const TempFolder& r) { return r.at(L"in\\sub\\.."); }},
        {"..\\in from a sibling", L"sibling",
         [](const TempFolder&) { return std::wstring(L"..\\in"); }},
        {".\\ in the folder itself", L"in", [](const TempFolder&) { return std::wstring(L".\\"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        root.folder(L"in");
        writeFile(root.at(L"in\\a.txt"), "alpha");
        root.folder(L"in\\sub");
        writeFile(root.at(L"in\\sub\\inner.txt"), "inner");
        root.folder(L"sibling");
        writeFile(root.at(L"outside.txt"), "outside");
        std::vector<TreeEntry> expected = tree(root.path());
        for (TreeEntry& entry : expected) {
            if (entry.path == L"in\\a.txt") {
                entry.path = L"in\\a.txt.bak";
            }
        }
        std::sort(expected.begin(), expected.end(),
                  [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });

        // The program inherits the current folder it is started in.
        wchar_t previous[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, previous);
        if (c.current != nullptr) {
            ASSERT_TRUE(SetCurrentDirectoryW(root.at(c.current).c_str()));
        }
        std::optional<Program> program;
        program.emplace();
        SetCurrentDirectoryW(previous);
        ASSERT_NE(program->window(), nullptr);

        const std::wstring folder = c.folder(root);
        ASSERT_TRUE(program->search(folder));
        const std::wstring typed = folder.back() == L'\\' ? folder : folder + L"\\";
        EXPECT_EQ(program->entries(), std::vector<std::wstring>{typed + L"a.txt"});
        program->click(Opt_AddExt);
        program->setText(Txt_Ext, L"bak");
        EXPECT_EQ(program->start(texts::kOperationDone), wide(texts::kOperationDone));
        EXPECT_EQ(tree(root.path()), expected);
    }
}

}  // namespace
}  // namespace tarvane

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!tarvane::e2e::programFromArguments(argc, argv, "listed_folder_e2e PATH-TO-Tarvane.exe")) {
        return 2;
    }
    return RUN_ALL_TESTS();
}
