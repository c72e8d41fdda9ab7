// The Windows program's journal under Wine: the real window, file layer and state folder add an
// extension to 2,000 files; a new start of the window offers the run in the list's menu and its
// undo gives every file its old name back, the same file under it.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "app/Win32Program.h"
#include "base/Texts.h"
#include "tests/win32/TempFolder.h"

namespace tarvane::win32 {
namespace {

using wintest::TempFolder;

// One start of the program, in this process, with the state folder given.
struct Program : Win32Program {
    explicit Program(const std::wstring& stateFolder) : Win32Program(stateFolder) {
        window.start();
    }

    // The window's handlers as the toolkit calls them; the cast reaches its private base.
    WindowEvents& events() { return (WindowEvents&)window; }
    Text status() { return toolkit.text(lbl_State); }
};

// Every file of the folder by name, with its file ID.
std::map<std::wstring, std::uint64_t> filesOf(const std::wstring& folder) {
    std::map<std::wstring, std::uint64_t> files;
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return files;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        const std::wstring path = folder + L"\\" + found.cFileName;
        const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        BY_HANDLE_FILE_INFORMATION information{};
        GetFileInformationByHandle(file, &information);
        CloseHandle(file);
        files[found.cFileName] = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                                 information.nFileIndexLow;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return files;
}

TEST(JournalUnderWine, ARunOf2000FilesIsUndoneByTheNextStart) {
    TempFolder root;
    root.folder(L"photos");
    for (int i = 0; i < 2000; ++i) {
        root.file(L"photos\\IMG_" + std::to_wstring(i) + L".jpg");
    }
    const std::wstring folder = root.at(L"photos");
    const std::wstring stateFolder = root.at(L"state");
    const auto before = filesOf(folder);
    const Text folderText = Text(folder.begin(), folder.end()) + u'\\';
    {
        Program program(stateFolder);
        program.toolkit.setText(Txt_Path, folderText);
        program.events().onClick(Btn_Search);
        ASSERT_EQ(program.status(),
                  Text(texts::kSearchDonePrefix) + u"2000" + texts::kSearchDoneSuffix);
        program.events().onClick(Opt_AddExt);
        program.toolkit.setText(Txt_Ext, u"bak");
        program.events().onClick(Btn_Start);
        ASSERT_EQ(program.status(), texts::kOperationDone);
    }
    const auto renamed = filesOf(folder);
    ASSERT_EQ(renamed.size(), 2000u);
    EXPECT_EQ(renamed.count(L"IMG_7.jpg.bak"), 1u);

    Program later(stateFolder);
    const MenuItem item = later.events().listMenuItem();
    EXPECT_TRUE(item.enabled);
    EXPECT_EQ(item.text, Text(texts::kUndoMenu) + texts::kUndoMenuOpen + folderText +
                             texts::kUndoMenuBetween + u"2000" + texts::kUndoMenuClose);
    later.events().onUndo();
    EXPECT_EQ(later.status(), Text(texts::kUndoDonePrefix) + u"2000" + texts::kUndoDoneSuffix);
    EXPECT_EQ(filesOf(folder), before);
    EXPECT_FALSE(later.events().listMenuItem().enabled);
}

}  // namespace
}  // namespace tarvane::win32
