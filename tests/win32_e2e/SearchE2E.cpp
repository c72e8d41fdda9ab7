// Drives the real Tarvane.exe from another process by window messages, as a user would: start-up
// state, tab order, the file search, leaving. Runs under Wine + Xvfb; the program's path is the
// first argument.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/Texts.h"
#include "platform/win32/Toolkit.h"
#include "tests/TabOrder.h"
#include "tests/win32/TempFolder.h"
#include "tests/win32_e2e/Driver.h"
#include "window/Controls.h"

namespace tarvane {
namespace {

using e2e::kPatienceMs;
using e2e::pixels;
using e2e::Program;
using e2e::screenDpiX;
using e2e::wide;
using wintest::TempFolder;

std::wstring doneText(int count) {
    return wide(texts::kSearchDonePrefix) + std::to_wstring(count) + wide(texts::kSearchDoneSuffix);
}

class SearchE2E : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(m_program.window(), nullptr) << "no window appeared"; }
    Program m_program;
};

TEST_F(SearchE2E, StartsReadyWithTheBrowseButtonHiddenAndThePathBoxWidened) {
    EXPECT_FALSE(IsWindowVisible(m_program.control(Btn_Open)));
    EXPECT_EQ(m_program.text(lbl_State), wide(texts::kReady));
    const int dpi = screenDpiX();
    const RECT path = m_program.place(Txt_Path);
    EXPECT_EQ(path.right - path.left, pixels(8290, dpi));
    EXPECT_EQ(path.left, pixels(1560, dpi));
    EXPECT_EQ(m_program.focus(), m_program.control(Txt_Path));
    EXPECT_EQ(m_program.entries().size(), 0u);

    RECT client{};
    GetClientRect(m_program.window(), &client);
    EXPECT_EQ(client.right, pixels(10050, dpi));
    const LONG style = GetWindowLongW(m_program.window(), GWL_STYLE);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_NE(style & WS_SYSMENU, 0);

    for (ControlId id : {Btn_Search, Btn_Start, Btn_About, Btn_SoftCustom, Btn_Exit, Btn_Open,
                         Opt_AddExt, Opt_ReplaceStr, Label1, Label3}) {
        SCOPED_TRACE(kControls[id].name);
        EXPECT_EQ(m_program.text(id), wide(kControls[id].caption));
    }
    for (ControlId id : {Opt_AddExt, Opt_ReplaceStr}) {
        EXPECT_EQ(SendMessageW(m_program.control(id), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    }
}

// Tab walks every control that takes the focus in the window's tab order, the hidden Browse
// button passed over, round to the path box again; once an option button is chosen, the group is
// entered at it alone. The GTK window's test walks the same table.
TEST_F(SearchE2E, TabWalksTheTabOrderPassingOverTheHiddenButton) {
    const auto controlOf = [&](HWND hwnd) -> ControlId {
        const int id = GetDlgCtrlID(hwnd) - win32::kControlIdBase;
        return hwnd != nullptr && id >= 0 && id < kControlCount ? id : -1;
    };
    const auto name = [](ControlId id) { return id >= 0 ? kControls[id].name : "(none)"; };
    for (const ControlId chosen :
         {-1, static_cast<int>(Opt_AddExt), static_cast<int>(Opt_ReplaceStr)}) {
        SCOPED_TRACE(name(chosen));
        if (chosen >= 0) {
            // A click of the mouse: the button takes the focus and is chosen.
            PostMessageW(m_program.control(chosen), BM_CLICK, 0, 0);
            ASSERT_TRUE(e2e::waitFor([&] {
                return SendMessageW(m_program.control(chosen), BM_GETCHECK, 0, 0) == BST_CHECKED;
            }));
        }
        const ControlId from = controlOf(m_program.focus());
        const std::size_t steps = taborder::cycle(chosen).size() + 1;
        std::vector<std::string> seen, wanted;
        for (ControlId id : taborder::expectedWalk(chosen, from, steps)) {
            wanted.push_back(name(id));
        }
        for (std::size_t step = 0; step < steps; ++step) {
            HWND at = m_program.focus();
            PostMessageW(at, WM_KEYDOWN, VK_TAB, 0x000F0001);
            PostMessageW(at, WM_KEYUP, VK_TAB, 0xC00F0001);
            HWND now = at;
            const ULONGLONG deadline = GetTickCount64() + kPatienceMs;
            while (now == at && GetTickCount64() < deadline) {
                Sleep(10);
                now = m_program.focus();
            }
            seen.push_back(name(controlOf(now)));
        }
        EXPECT_EQ(seen, wanted) << "from " << name(from);
    }
}

TEST_F(SearchE2E, SearchListsEveryFileOnceAndAlignsTheStatusLine) {
    TempFolder folder;
    const std::vector<std::wstring> names{L"a.txt", L"b.doc", L"只读.txt", L"hidden.bin",
                                          L"system.sys"};
    folder.file(names[0]);
    folder.file(names[1]);
    folder.file(names[2], FILE_ATTRIBUTE_READONLY);
    folder.file(names[3], FILE_ATTRIBUTE_HIDDEN);
    folder.file(names[4], FILE_ATTRIBUTE_SYSTEM);
    folder.folder(L"sub");

    m_program.setText(Txt_Path, folder.path());
    m_program.click(Btn_Search);
    const auto status = m_program.waitForStatus(wide(texts::kSearchDonePrefix));
    ASSERT_TRUE(status.has_value()) << "the search never finished";
    EXPECT_EQ(*status, doneText(static_cast<int>(names.size())));

    const std::wstring prefix = folder.path() + L"\\";
    EXPECT_EQ(m_program.text(Txt_Path), prefix);
    std::vector<std::wstring> expected;
    for (const std::wstring& name : names) {
        expected.push_back(prefix + name);
    }
    std::vector<std::wstring> entries = m_program.entries();
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);

    const int dpi = screenDpiX();
    const RECT label = m_program.place(lbl_State);
    const RECT list = m_program.place(Lst_Result);
    EXPECT_EQ(list.right, pixels(240 + 9615, dpi));
    EXPECT_EQ(label.right, list.right) << "the status line ends at the list's right edge";
    EXPECT_GT(label.right - label.left, 0);

    // Searching again replaces the list; the path box keeps its single "\".
    m_program.setText(lbl_State, L"");
    m_program.click(Btn_Search);
    ASSERT_TRUE(m_program.waitForStatus(wide(texts::kSearchDonePrefix)).has_value());
    EXPECT_EQ(m_program.entries().size(), names.size());
    EXPECT_EQ(m_program.text(Txt_Path), prefix);
}

TEST_F(SearchE2E, MissingFolderGivesNoEntries) {
    TempFolder folder;
    folder.file(L"x.txt");
    m_program.setText(Txt_Path, folder.path());
    m_program.click(Btn_Search);
    ASSERT_TRUE(m_program.waitForStatus(wide(texts::kSearchDonePrefix)).has_value());
    ASSERT_EQ(m_program.entries().size(), 1u);

    m_program.setText(Txt_Path, folder.path() + L"\\missing");
    m_program.setText(lbl_State, L"");
    m_program.click(Btn_Search);
    EXPECT_EQ(m_program.waitForStatus(wide(texts::kSearchDonePrefix)), doneText(0));
    EXPECT_EQ(m_program.entries().size(), 0u);
    EXPECT_EQ(m_program.text(Txt_Path), folder.path() + L"\\missing\\");
}

TEST_F(SearchE2E, MalformedPathFailsAndEmptiesThePathBox) {
    m_program.setText(Txt_Path, L"C:\\a<b>");
    m_program.click(Btn_Search);
    EXPECT_EQ(m_program.waitForStatus(wide(texts::kSearchFailed)), wide(texts::kSearchFailed));
    EXPECT_EQ(m_program.text(Txt_Path), L"");
    const RECT label = m_program.place(lbl_State);
    EXPECT_EQ(label.right, m_program.place(Lst_Result).right);
}

TEST_F(SearchE2E, ExitButtonEndsTheProgram) {
    m_program.click(Btn_Exit);
    EXPECT_EQ(m_program.waitForExit(), std::optional<DWORD>(0));
}

TEST_F(SearchE2E, CloseBoxDuringALongSearchEndsTheProgramCleanly) {
    TempFolder folder;
    for (int i = 0; i < 3000; ++i) {
        folder.file(L"file" + std::to_wstring(i) + L".txt");
    }
    m_program.setText(Txt_Path, folder.path());
    // Both are queued in order: the close arrives while the search lets events run after its
    // first entry.
    m_program.click(Btn_Search);
    PostMessageW(m_program.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(m_program.waitForExit(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace tarvane

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!tarvane::e2e::programFromArguments(argc, argv, "search_e2e PATH-TO-Tarvane.exe")) {
        return 2;
    }
    return RUN_ALL_TESTS();
}
