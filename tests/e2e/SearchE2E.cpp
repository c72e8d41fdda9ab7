// Drives the real Tarvane.exe from another process by window messages, as a user would: start-up
// state, tab order, the file search, leaving. Runs under Wine + Xvfb; the program's path is the
// first argument.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/win32/TempFolder.h"
#include "window/Controls.h"
#include "window/Texts.h"

namespace tarvane {
namespace {

using wintest::TempFolder;

// Each test gets a fresh fixture, and with it a fresh process of the program under test. The
// Program object starts it, waits for its main window, and then acts on the controls through
// window messages alone. Because the program works on its own thread, commands are posted and
// their outcome is polled for: tests wait for a status text, a focus change or the process's end,
// each with a time limit. This path must be set before the tests run, as main does, since every
// fixture launches the program from it.
std::wstring g_program;

std::wstring wide(const char16_t* text) {
    return std::wstring(text, text + std::char_traits<char16_t>::length(text));
}

constexpr DWORD kPatienceMs = 30000;

// There are 1440 twips to an inch, so at 96 dpi a width of 8290 twips is 552.67 and rounds to 553
// pixels.
int pixels(float twips, int dpi) {
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

// The null window stands for the whole screen. The layout expectations are computed from this
// value, not from a fixed 96, so they hold on displays of other densities.
int screenDpiX() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// Carries the wanted process id into the EnumWindows callback and the match back out; found stays
// null while nothing matches.
struct FindWindowOf {
    DWORD processId;
    HWND found;
};

// EnumWindows offers the top-level windows of all processes, so owner, class and visibility must
// all match. A window that exists but is not yet shown is passed over and picked up by a later
// poll. Returning FALSE ends the enumeration at the match.
BOOL CALLBACK matchWindow(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<FindWindowOf*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    wchar_t className[64] = {};
    GetClassNameW(hwnd, className, 64);
    if (owner == search->processId && std::wstring(className) == L"TarvaneMain" &&
        IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// One running Tarvane.exe: started in the constructor, ended (if still running) at the end.
class Program {
  public:
    // A constructor cannot use the ASSERT macros, which return a value, so a failed start is
    // recorded here and m_window stays null; SetUp then stops the test.
    Program() {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // The quotes keep a path with spaces together as one argument. CreateProcessW may write
        // into its command line, hence a local, modifiable string.
        std::wstring commandLine = L"\"" + g_program + L"\"";
        if (!CreateProcessW(g_program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &startup, &m_process)) {
            ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
            return;
        }
        // Input idle does not promise a visible window, so the loop below still polls every 50 ms
        // until one turns up or the time is over.
        WaitForInputIdle(m_process.hProcess, kPatienceMs);
        const ULONGLONG deadline = GetTickCount64() + kPatienceMs;
        FindWindowOf search{m_process.dwProcessId, nullptr};
        while (search.found == nullptr && GetTickCount64() < deadline) {
            EnumWindows(&matchWindow, reinterpret_cast<LPARAM>(&search));
            if (search.found == nullptr) {
                Sleep(50);
            }
        }
        m_window = search.found;
    }
    ~Program() {
        if (m_process.hProcess != nullptr) {
            // A zero timeout only asks whether the process is still running. TerminateProcess
            // returns before the process is gone, so its end is waited for before the handles are
            // closed.
            if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(m_process.hProcess, 99);
                WaitForSingleObject(m_process.hProcess, kPatienceMs);
            }
            CloseHandle(m_process.hThread);
            CloseHandle(m_process.hProcess);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    HWND window() const { return m_window; }
    HWND control(ControlId id) const { return GetDlgItem(m_window, kControlIdBase + id); }

    // The system carries WM_GETTEXT's buffer across the process boundary. If the call times out,
    // copied stays 0 and the result is empty.
    std::wstring text(ControlId id) const {
        wchar_t buffer[4096] = {};
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(control(id), WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer),
                            SMTO_ABORTIFHUNG, kPatienceMs, &copied);
        return std::wstring(buffer, copied);
    }
    void setText(ControlId id, const std::wstring& text) const {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                            SMTO_ABORTIFHUNG, kPatienceMs, &result);
    }
    // A click as the button itself would report it; posted, since a handler may run long.
    void click(ControlId id) const {
        PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(kControlIdBase + id, BN_CLICKED), 0);
    }
    // LB_GETCOUNT answers -1 on error, which leaves the loop unentered and the result empty. A
    // failed LB_GETTEXT likewise yields an empty entry, so the number of entries still equals the
    // count.
    std::vector<std::wstring> entries() const {
        HWND list = control(Lst_Result);
        const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        std::vector<std::wstring> result;
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t buffer[1024] = {};
            const LRESULT length = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i),
                                                reinterpret_cast<LPARAM>(buffer));
            result.emplace_back(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
        }
        return result;
    }
    // The status text once it starts with `prefix`, or nothing if it never does.
    std::optional<std::wstring> waitForStatus(const std::wstring& prefix) const {
        // The text is read at least once before the deadline counts. A matching text left by an
        // earlier search would be accepted at once, so a test that searches twice clears the label
        // in between.
        const ULONGLONG deadline = GetTickCount64() + kPatienceMs;
        do {
            const std::wstring status = text(lbl_State);
            if (status.compare(0, prefix.size(), prefix) == 0) {
                return status;
            }
            Sleep(20);
        } while (GetTickCount64() < deadline);
        return std::nullopt;
    }
    // GetFocus knows only the calling thread's focus, so the program's first thread is asked about
    // instead. The result is null if that thread has no focus or the query fails.
    HWND focus() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(m_process.dwThreadId, &info);
        return info.hwndFocus;
    }
    // Client rectangle of a control in the main window.
    RECT place(ControlId id) const {
        RECT rect{};
        GetWindowRect(control(id), &rect);
        // GetWindowRect gives screen coordinates. The rectangle is mapped as two points, its top
        // left and bottom right corners.
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // The exit code once the process has ended, or nothing if it is still running.
    std::optional<DWORD> waitForExit() const {
        // The exit code is read only after the process has ended; before that the system would
        // report STILL_ACTIVE.
        if (WaitForSingleObject(m_process.hProcess, kPatienceMs) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

  private:
    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
};

std::wstring doneText(int count) {
    return wide(texts::kSearchDonePrefix) + std::to_wstring(count) + wide(texts::kSearchDoneSuffix);
}

class SearchE2E : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test sends messages
    // to a null window.
    void SetUp() override { ASSERT_NE(m_program.window(), nullptr) << "no window appeared"; }
    Program m_program;
};

TEST_F(SearchE2E, StartsReadyWithTheBrowseButtonHiddenAndThePathBoxWidened) {
    EXPECT_FALSE(IsWindowVisible(m_program.control(Btn_Open)));
    EXPECT_EQ(m_program.text(lbl_State), wide(texts::kReady));
    const int dpi = screenDpiX();
    const RECT path = m_program.place(Txt_Path);
    // At 96 dpi this expects a width of 553 pixels, and a left edge at 1560 twips, which is 104
    // pixels.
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
    // Neither option is chosen at the start, which is why the Tab walk in the next test reaches
    // both of them.
    for (ControlId id : {Opt_AddExt, Opt_ReplaceStr}) {
        EXPECT_EQ(SendMessageW(m_program.control(id), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    }
}

TEST_F(SearchE2E, TabWalksTheTabOrderPassingOverTheHiddenButton) {
    // The walk starts at Txt_Path, which has the focus at start-up, so that box comes last and
    // closes the cycle.
    const ControlId expected[] = {Lst_Result,     Btn_Search,   Txt_Ext,        Btn_Start,
                                  Btn_About,      Btn_Exit,     Btn_SoftCustom, Opt_AddExt,
                                  Opt_ReplaceStr, Txt_Replace1, Txt_Replace2,   Txt_Path};
    std::vector<std::string> seen, wanted;
    for (ControlId id : expected) {
        wanted.push_back(kControls[id].name);
    }
    for (std::size_t step = 0; step < std::size(expected); ++step) {
        HWND from = m_program.focus();
        // Posted, not sent: a sent message would go straight to the control's window procedure and
        // bypass the program's message loop. The last argument holds repeat count 1 and Tab's scan
        // code; the key-up adds the bits for a key that was down and is released.
        PostMessageW(from, WM_KEYDOWN, VK_TAB, 0x000F0001);
        PostMessageW(from, WM_KEYUP, VK_TAB, 0xC00F0001);
        HWND now = from;
        const ULONGLONG deadline = GetTickCount64() + kPatienceMs;
        // The focus changes only once the program has handled the key. If it never moves, the wait
        // runs out and the same control is recorded again, which makes the comparison fail.
        while (now == from && GetTickCount64() < deadline) {
            Sleep(10);
            now = m_program.focus();
        }
        // With no focused window the id is 0, giving -1000 here, so the range check must come
        // before the table is indexed.
        const int id = GetDlgCtrlID(now) - kControlIdBase;
        seen.push_back(id >= 0 && id < kControlCount ? kControls[id].name : "(none)");
    }
    EXPECT_EQ(seen, wanted);
}

TEST_F(SearchE2E, SearchListsEveryFileOnceAndAlignsTheStatusLine) {
    TempFolder folder;
    const std::vector<std::wstring> names{L"a.txt", L"b.doc", L"只读.txt", L"hidden.bin",
                                          L"system.sys"};
    folder.addFile(names[0]);
    folder.addFile(names[1]);
    folder.addFile(names[2], FILE_ATTRIBUTE_READONLY);
    folder.addFile(names[3], FILE_ATTRIBUTE_HIDDEN);
    folder.addFile(names[4], FILE_ATTRIBUTE_SYSTEM);
    // The subfolder is not among the expected names, so listing it would break both the count of 5
    // and the comparison.
    folder.addFolder(L"sub");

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
    // Both sides are sorted because the order in which a file system yields names is not part of
    // what is tested.
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);

    const int dpi = screenDpiX();
    const RECT label = m_program.place(lbl_State);
    const RECT list = m_program.place(Lst_Result);
    // The list's left edge and width add up to 9855 twips, 657 pixels at 96 dpi.
    EXPECT_EQ(list.right, pixels(240 + 9615, dpi));
    EXPECT_EQ(label.right, list.right) << "the status line ends at the list's right edge";
    EXPECT_GT(label.right - label.left, 0);

    // Searching again replaces the list; the path box keeps its single "\".
    m_program.setText(lbl_State, L"");
    // The label was emptied first, as otherwise the first search's closing text would satisfy the
    // wait below at once.
    m_program.click(Btn_Search);
    ASSERT_TRUE(m_program.waitForStatus(wide(texts::kSearchDonePrefix)).has_value());
    EXPECT_EQ(m_program.entries().size(), names.size());
    EXPECT_EQ(m_program.text(Txt_Path), prefix);
}

TEST_F(SearchE2E, MissingFolderGivesNoEntries) {
    TempFolder folder;
    folder.addFile(L"x.txt");
    m_program.setText(Txt_Path, folder.path());
    m_program.click(Btn_Search);
    ASSERT_TRUE(m_program.waitForStatus(wide(texts::kSearchDonePrefix)).has_value());
    // One entry must be there first, so that the zero after the second search shows the list was
    // emptied.
    ASSERT_EQ(m_program.entries().size(), 1u);

    m_program.setText(Txt_Path, folder.path() + L"\\missing");
    m_program.setText(lbl_State, L"");
    m_program.click(Btn_Search);
    // A missing folder counts as a finished search with 0 files, not as a failure. Had the wait
    // timed out, the empty optional would not equal the text either.
    EXPECT_EQ(m_program.waitForStatus(wide(texts::kSearchDonePrefix)), doneText(0));
    EXPECT_EQ(m_program.entries().size(), 0u);
    EXPECT_EQ(m_program.text(Txt_Path), folder.path() + L"\\missing\\");
}

TEST_F(SearchE2E, MalformedPathFailsAndEmptiesThePathBox) {
    // Windows does not allow < and > in file names, so this path is malformed and not just absent
    // as in the test before.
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
    // Enough files that the search should still be running when the close message is handled.
    for (int i = 0; i < 3000; ++i) {
        folder.addFile(L"file" + std::to_wstring(i) + L".txt");
    }
    m_program.setText(Txt_Path, folder.path());
    // Both are queued in order: the close arrives while the search lets events run after its
    // first entry.
    m_program.click(Btn_Search);
    PostMessageW(m_program.window(), WM_CLOSE, 0, 0);
    // Code 0 means the program left by itself; a crash would give another code and a hang no
    // value.
    EXPECT_EQ(m_program.waitForExit(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace tarvane

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags from argv, so the first remaining argument
    // is the program's path.
    if (argc < 2) {
        std::fprintf(stderr, "usage: search_e2e PATH-TO-Tarvane.exe\n");
        return 2;
    }
    // A Unix path from the build is reached through Wine's drive Z:.
    std::string path = argv[1];
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
    }
    // For example, /build/Tarvane.exe has become Z:/build/Tarvane.exe and now turns into
    // Z:\build\Tarvane.exe.
    std::replace(path.begin(), path.end(), '/', '\\');
    tarvane::g_program.assign(path.begin(), path.end());
    return RUN_ALL_TESTS();
}
