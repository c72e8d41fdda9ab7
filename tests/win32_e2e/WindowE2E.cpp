// Drives the real Tarvane.exe under Wine + Xvfb: the clock, the two web links (recorded by a
// stand-in xdg-open on the Unix PATH) and the Browse handler with Wine's Open dialog. Arguments:
// the program's path, then the file the stand-in xdg-open appends each address to.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/Texts.h"
#include "tests/win32/TempFolder.h"
#include "tests/win32_e2e/Driver.h"
#include "window/Controls.h"
#include "window/Pages.h"

namespace tarvane {
namespace {

using e2e::Program;
using e2e::wide;
using e2e::windowText;
using e2e::writeFile;
using wintest::TempFolder;

// Set once by main, before any test runs; it stays empty when no second argument is given, and
// then the links test fails at its first assertion.
std::wstring g_linkRecord;

constexpr wchar_t kDesignClockText[] = L"2014/08/03 16:00";
// Matched exactly, character for character, so these tests need a Wine whose Open dialog carries
// this title.
constexpr wchar_t kOpenDialogTitle[] = L"打开文件";
constexpr int kFileNameBox = 0x47C;  // cmb13 of Wine's Open dialog: a ComboBoxEx

// Every test gets a fresh fixture and so a Program of its own. The aliases further down add
// nothing to it: they only give each group a suite name, so that a group can be picked with a
// gtest filter, as the comdlg32 one must be because it needs its own environment.
class WindowE2E : public ::testing::Test {
  protected:
    // A fatal failure here makes gtest skip the test's body, so the tests can use
    // m_program.window() without checking it again.
    void SetUp() override { ASSERT_NE(m_program.window(), nullptr) << "no window appeared"; }
    Program m_program;
};

using ClockE2E = WindowE2E;

// The clock text until it differs from `from`, within 20 s (far longer than a second takes on a
// loaded machine, far shorter than the minute that a clock without seconds would take); nothing
// if it never does.
std::optional<std::wstring> clockChangesFrom(const Program& program, const std::wstring& from) {
    const ULONGLONG deadline = GetTickCount64() + 20000;
    // The text is read before the deadline is looked at, so a clock that already differs from
    // `from` is returned at once.
    do {
        std::wstring now = program.text(lbl_Date_Time);
        if (now != from) {
            return now;
        }
        Sleep(50);
    } while (GetTickCount64() < deadline);
    return std::nullopt;
}

TEST_F(ClockE2E, ReplacesTheDesignTextAndTicksEverySecond) {
    const auto first = clockChangesFrom(m_program, kDesignClockText);
    ASSERT_TRUE(first.has_value()) << "the clock never started";
    // The short date, one space, the long time with hours, minutes and seconds.
    const std::size_t space = first->find(L' ');
    // With "2024/5/6 13:07:09", say, the first space is at 8 and the rest, "13:07:09", has two
    // colons; a time without seconds, like the design text's "16:00", has one and fails.
    ASSERT_NE(space, std::wstring::npos) << testing::PrintToString(*first);
    EXPECT_GT(space, 0u);
    const std::wstring time = first->substr(space + 1);
    EXPECT_EQ(std::count(time.begin(), time.end(), L':'), 2) << testing::PrintToString(*first);

    const auto second = clockChangesFrom(m_program, *first);
    ASSERT_TRUE(second.has_value()) << "the clock stood still";
    EXPECT_NE(*second, kDesignClockText);
    // A third text shows that the clock goes on ticking and was not merely written twice.
    const auto third = clockChangesFrom(m_program, *second);
    EXPECT_TRUE(third.has_value()) << "the clock stood still after one change";
}

// The lines the stand-in xdg-open has written, once there are at least `count` of them.
std::vector<std::string> waitForRequests(std::size_t count) {
    std::vector<std::string> lines;
    const ULONGLONG deadline = GetTickCount64() + e2e::kPatienceMs;
    do {
        // Each pass reads the whole record again from its start, so the lines of the pass before
        // must go or they would be counted twice.
        lines.clear();
        const std::string text = e2e::readFile(g_linkRecord).value_or("");
        std::size_t from = 0;
        // Only a line ended by a newline counts: "a\nb" yields "a" alone, and the unfinished "b"
        // waits for a later pass. On a timeout the lines found so far are returned, and the
        // caller's comparison shows what is lacking.
        for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
            lines.push_back(text.substr(from, end - from));
        }
        if (lines.size() >= count) {
            break;
        }
        Sleep(100);
    } while (GetTickCount64() < deadline);
    return lines;
}

// Narrows each UTF-16 unit to one char, which keeps the text intact only for ASCII addresses.
std::string ascii(const char16_t* text) {
    return std::string(text, text + std::char_traits<char16_t>::length(text));
}

using LinksE2E = WindowE2E;

TEST_F(LinksE2E, AboutShowsTheAuthorLineAndBothButtonsOpenTheirPageOnEveryClick) {
    ASSERT_FALSE(g_linkRecord.empty()) << "no record file given";
    // Lines left by an earlier run would upset the counts below. The result is ignored because
    // having no file yet is just as good.
    DeleteFileW(g_linkRecord.c_str());
    const std::string author = ascii(AuthorPageAddress);
    const std::string custom = ascii(CustomPageAddress);

    m_program.click(Btn_About);
    EXPECT_EQ(m_program.waitForStatus(wide(texts::kAuthorLine)), wide(texts::kAuthorLine));
    EXPECT_EQ(m_program.place(lbl_State).right, m_program.place(Lst_Result).right)
        << "the author line is right-aligned to the list";
    EXPECT_EQ(waitForRequests(1), std::vector<std::string>{author});
    m_program.click(Btn_About);
    EXPECT_EQ(waitForRequests(2), (std::vector<std::string>{author, author}));

    // A marker text: if it is still there at the end, the custom page's handler wrote nothing to
    // the status line.
    m_program.setText(lbl_State, L"状态");
    m_program.click(Btn_SoftCustom);
    m_program.click(Btn_SoftCustom);
    // The record is never cleared between clicks, so the two author lines from before plus two new
    // ones make four.
    EXPECT_EQ(waitForRequests(4), (std::vector<std::string>{author, author, custom, custom}));
    EXPECT_EQ(m_program.text(lbl_State), L"状态") << "the custom page leaves the status alone";
}

BOOL CALLBACK findEdit(HWND child, LPARAM param) {
    if (_wcsicmp(e2e::className(child).c_str(), L"Edit") == 0) {
        *reinterpret_cast<HWND*>(param) = child;
        // Stops the enumeration at the first match; `param` points to the caller's HWND, which
        // stays null if there is none.
        return FALSE;
    }
    return TRUE;
}

// The EDIT inside the ComboBoxEx of the dialog's file-name box.
HWND fileNameEdit(HWND dialog) {
    HWND found = nullptr;
    // EnumChildWindows also visits the children of children, which is needed because the EDIT is
    // nested inside the combo box.
    EnumChildWindows(GetDlgItem(dialog, kFileNameBox), &findEdit, reinterpret_cast<LPARAM>(&found));
    return found;
}

void press(HWND dialog, int button) {
    // Posted, not sent, so the test does not block while the dialog handles its button.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

bool waitUntilGone(HWND window) {
    return e2e::waitFor([&] { return !IsWindow(window); });
}

using BrowseE2E = WindowE2E;

TEST_F(BrowseE2E, TheOpenDialogPutsTheChosenPathIntoThePathBoxAndCancelEmptiesIt) {
    TempFolder folder;
    const std::wstring chosen = folder.path() + L"\\chosen.txt";
    ASSERT_LT(chosen.size(), 200u);
    writeFile(chosen, "x");
    ASSERT_FALSE(IsWindowVisible(m_program.control(Btn_Open)));

    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value;
    // hence each caller asserts that the dialog is not null.
    const auto openDialog = [&] {
        m_program.click(Btn_Open);
        HWND dialog = m_program.waitForWindow([&](HWND hwnd) {
            return GetWindow(hwnd, GW_OWNER) == m_program.window() &&
                   windowText(hwnd) == kOpenDialogTitle;
        });
        EXPECT_NE(dialog, nullptr) << "no Open dialog owned by the main window";
        return dialog;
    };
    // A failed ASSERT in here leaves only this lambda, not the test.
    const auto choose = [&](HWND dialog, const std::wstring& name) {
        HWND edit = fileNameEdit(dialog);
        ASSERT_NE(edit, nullptr) << "no file-name box";
        // Sent, so that the name is in the box before the OK posted next is handled.
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
        press(dialog, IDOK);
        EXPECT_TRUE(waitUntilGone(dialog));
    };

    HWND dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    choose(dialog, chosen);
    EXPECT_EQ(e2e::waitFor([&] { return m_program.text(Txt_Path) == chosen; }), true);

    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    press(dialog, IDCANCEL);
    EXPECT_TRUE(waitUntilGone(dialog));
    // The box held the chosen path until now, so finding it empty shows that Cancel cleared it.
    EXPECT_EQ(e2e::waitFor([&] { return m_program.text(Txt_Path).empty(); }), true);

    // A bare name is found in the folder the dialog starts in: the program's own.
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Takes what follows the last backslash: "C:\\x\\Tarvane.exe" gives "Tarvane.exe". Without a
    // backslash, npos + 1 wraps to 0 and the whole string is kept.
    const std::wstring exeName = e2e::g_program.substr(e2e::g_program.rfind(L'\\') + 1);
    choose(dialog, exeName);
    EXPECT_EQ(e2e::waitFor([&] { return !m_program.text(Txt_Path).empty(); }), true);
    // Compared without regard to case, as Windows file names are.
    EXPECT_EQ(_wcsicmp(m_program.text(Txt_Path).c_str(), e2e::g_program.c_str()), 0)
        << testing::PrintToString(m_program.text(Txt_Path));
}

// Run with WINEDLLOVERRIDES=comdlg32=d, which makes loading comdlg32.dll fail.
using BrowseWithoutComdlg32E2E = WindowE2E;

TEST_F(BrowseWithoutComdlg32E2E, ShowsTheErrorBoxAndEmptiesThePathBox) {
    const char* overrides = std::getenv("WINEDLLOVERRIDES");
    ASSERT_TRUE(overrides != nullptr &&
                std::string(overrides).find("comdlg32=d") != std::string::npos)
        << "run with WINEDLLOVERRIDES=comdlg32=d";
    // Text to lose: without it, an empty box at the end would prove nothing.
    m_program.setText(Txt_Path, L"C:\\before");

    m_program.click(Btn_Open);
    HWND box = m_program.waitForWindow([](HWND hwnd) {
        // #32770 is the system's dialog class, which message boxes share, so the title is needed
        // to tell this one apart.
        return e2e::className(hwnd) == L"#32770" && windowText(hwnd) == L"Tarvane";
    });
    ASSERT_NE(box, nullptr) << "no error box";
    EXPECT_EQ(GetWindow(box, GW_OWNER), m_program.window());
    // 0xFFFF is the control ID of a message box's text.
    const std::wstring message = windowText(GetDlgItem(box, 0xFFFF));
    const std::wstring prefix = L"错误！\r\n";
    EXPECT_EQ(message.substr(0, prefix.size()), prefix) << testing::PrintToString(message);
    EXPECT_GT(message.size(), prefix.size()) << "no description after the line break";
    EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
    EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr) << "OK is the only button";

    press(box, IDOK);
    EXPECT_TRUE(waitUntilGone(box));
    EXPECT_EQ(e2e::waitFor([&] { return m_program.text(Txt_Path).empty(); }), true);
}

}  // namespace
}  // namespace tarvane

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags from argv, so the program's path and the
    // record file are found by position.
    if (!tarvane::e2e::programFromArguments(argc, argv,
                                            "window_e2e PATH-TO-Tarvane.exe [LINK-RECORD-FILE]")) {
        return 2;
    }
    if (argc > 2) {
        tarvane::g_linkRecord = tarvane::e2e::windowsPath(argv[2]);
    }
    return RUN_ALL_TESTS();
}
