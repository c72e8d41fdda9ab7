// Drives the real Tarvane.exe under Wine + Xvfb the ways a user reaches undo: the list's context
// menu (a right-click, Shift+F10, the Menu key), read inside the program by the menu probe, and
// Ctrl+Z on the list, a button, an option button and in the text boxes, all by real input
// (SendInput). The program's path is the first argument; it runs with a state folder of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Texts.h"
#include "tests/e2e/Driver.h"
#include "tests/e2e/MenuProbe.h"
#include "tests/win32/TempFolder.h"
#include "window/Controls.h"

namespace tarvane {
namespace {

using e2e::kPatienceMs;
using e2e::Program;
using e2e::wide;

// Presses and releases keys as the keyboard does: each {key, up} in turn.
void keys(std::initializer_list<std::pair<WORD, bool>> strokes) {
    std::vector<INPUT> input;
    for (const auto& [key, up] : strokes) {
        INPUT stroke{};
        stroke.type = INPUT_KEYBOARD;
        stroke.ki.wVk = key;
        stroke.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        input.push_back(stroke);
    }
    ASSERT_EQ(SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT)),
              input.size());
}

void pressCtrlZ() {
    keys({{VK_CONTROL, false}, {'Z', false}, {'Z', true}, {VK_CONTROL, true}});
}

void rightClickAt(POINT at) {
    ASSERT_TRUE(SetCursorPos(at.x, at.y));
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
}

// What the open popup menu shows, read inside the program.
struct ShownMenu {
    HWND window;
    RECT place;  // on the screen
    int itemCount;
    std::wstring text;
    bool greyed;
};

// Loads the menu probe into the program's UI thread for the test's life.
class MenuProbe {
  public:
    explicit MenuProbe(HWND programWindow) {
        DWORD processId = 0;
        m_thread = GetWindowThreadProcessId(programWindow, &processId);
        m_processId = processId;
        wchar_t name[64];
        e2e::menuProbeRecordName(processId, name);
        m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       sizeof(e2e::MenuProbeRecord), name);
        if (m_mapping != nullptr) {
            m_record = static_cast<e2e::MenuProbeRecord*>(
                MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(e2e::MenuProbeRecord)));
        }
        m_module = LoadLibraryW(L"tarvane_menu_probe.dll");
        if (m_module != nullptr && m_record != nullptr) {
            auto hook = reinterpret_cast<HOOKPROC>(
                reinterpret_cast<void (*)()>(GetProcAddress(m_module, "menuProbeHook")));
            m_hook = hook != nullptr ? SetWindowsHookExW(WH_GETMESSAGE, hook, m_module, m_thread)
                                     : nullptr;
        }
    }
    ~MenuProbe() {
        if (m_hook != nullptr) {
            UnhookWindowsHookEx(m_hook);
        }
        if (m_module != nullptr) {
            FreeLibrary(m_module);
        }
        if (m_record != nullptr) {
            UnmapViewOfFile(m_record);
        }
        if (m_mapping != nullptr) {
            CloseHandle(m_mapping);
        }
    }
    MenuProbe(const MenuProbe&) = delete;
    MenuProbe& operator=(const MenuProbe&) = delete;

    bool installed() const { return m_hook != nullptr; }

    // The popup menu of the program once one is shown, read as it is then; nothing if none
    // opens within the patience.
    std::optional<ShownMenu> waitForMenu() {
        HWND window = waitForMenuWindow();
        if (window == nullptr) {
            return std::nullopt;
        }
        const LONG asked = ++m_asked;
        m_record->asked = asked;
        // Wakes the menu's loop, which takes the message and so runs the probe.
        PostMessageW(window, WM_NULL, 0, 0);
        if (!e2e::waitFor([&] { return m_record->answered == asked; })) {
            return std::nullopt;
        }
        ShownMenu shown{
            window, {}, m_record->itemCount, m_record->text, (m_record->state & MFS_GRAYED) != 0};
        GetWindowRect(window, &shown.place);
        return shown;
    }

    // Whether the menu window has gone within the patience.
    static bool waitUntilClosed(HWND menu) {
        return e2e::waitFor([&] { return !IsWindow(menu) || !IsWindowVisible(menu); });
    }

  private:
    HWND waitForMenuWindow() const {
        return e2e::waitFor([&] {
            return e2e::topLevelWindowOf(
                m_processId, [](HWND hwnd) { return e2e::className(hwnd) == L"#32768"; });
        });
    }

    DWORD m_thread = 0;
    DWORD m_processId = 0;
    HANDLE m_mapping = nullptr;
    e2e::MenuProbeRecord* m_record = nullptr;
    HMODULE m_module = nullptr;
    HHOOK m_hook = nullptr;
    LONG m_asked = 0;
};

class UndoE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(m_program.window(), nullptr) << "no window appeared";
        ASSERT_TRUE(m_probe.installed()) << "the menu probe is not loaded";
        // Input goes to the foreground window: the program's, as a user's would.
        ASSERT_TRUE(e2e::waitFor([&] { return GetForegroundWindow() == m_program.window(); }));
        m_program.setText(lbl_State, L"");
    }

    // Moves the focus with Tab, as a user does, until it is on `id`.
    void focusByTab(ControlId id) {
        for (int step = 0; step < 2 * kControlCount && m_program.focus() != m_program.control(id);
             ++step) {
            HWND at = m_program.focus();
            keys({{VK_TAB, false}, {VK_TAB, true}});
            e2e::waitFor([&] { return m_program.focus() != at; });
        }
        ASSERT_EQ(m_program.focus(), m_program.control(id)) << kControls[id].name;
    }

    // Waits until the program has handled everything sent before: a message it answers only
    // from its own loop, after the handler that runs now has returned.
    void roundTrip() const {
        DWORD_PTR ignored = 0;
        ASSERT_NE(SendMessageTimeoutW(m_program.window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                                      kPatienceMs, &ignored),
                  0);
    }

    Program m_program;
    MenuProbe m_probe{m_program.window()};
};

// The three ways to the menu, each showing the window's one item: with nothing to undo in a
// fresh state folder, the plain text, greyed. From the keyboard, with no row selected, the menu
// opens at the list's top-left corner; a right-click opens it where the pointer is.
TEST_F(UndoE2E, ListMenuOpensByRightClickShiftF10AndTheMenuKeyWithTheWindowsItem) {
    HWND list = m_program.control(Lst_Result);
    RECT client{};
    GetClientRect(list, &client);
    POINT corner{client.left, client.top};
    ClientToScreen(list, &corner);
    const POINT pointer{corner.x + 40, corner.y + 25};
    const struct {
        const char* way;
        void (*open)(POINT);
        POINT expectedCorner;
    } cases[] = {
        {"right-click", [](POINT at) { rightClickAt(at); }, pointer},
        {"Shift+F10",
         [](POINT) {
             keys({{VK_SHIFT, false}, {VK_F10, false}, {VK_F10, true}, {VK_SHIFT, true}});
         },
         corner},
        {"Menu key",
         [](POINT) {
             keys({{VK_APPS, false}, {VK_APPS, true}});
         },
         corner},
    };
    focusByTab(Lst_Result);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        c.open(pointer);
        const auto menu = m_probe.waitForMenu();
        ASSERT_TRUE(menu.has_value()) << "no menu opened";
        EXPECT_EQ(menu->itemCount, 1);
        EXPECT_EQ(menu->text, wide(texts::kUndoMenu));
        EXPECT_TRUE(menu->greyed);
        EXPECT_EQ(menu->place.left, c.expectedCorner.x);
        EXPECT_EQ(menu->place.top, c.expectedCorner.y);
        keys({{VK_ESCAPE, false}, {VK_ESCAPE, true}});
        ASSERT_TRUE(MenuProbe::waitUntilClosed(menu->window));
        EXPECT_EQ(m_program.focus(), list) << "the focus goes back to the list";
    }
    roundTrip();
    EXPECT_EQ(m_program.text(lbl_State), L"") << "opening and closing the menu ran nothing";
}

// Enter on the greyed item neither closes the menu nor runs the undo; the menu is asked afresh
// at every opening, so it never shows an item of an earlier one.
TEST_F(UndoE2E, TheGreyedItemCannotBeChosen) {
    focusByTab(Lst_Result);
    keys({{VK_APPS, false}, {VK_APPS, true}});
    const auto menu = m_probe.waitForMenu();
    ASSERT_TRUE(menu.has_value()) << "no menu opened";
    ASSERT_TRUE(menu->greyed);
    keys({{VK_DOWN, false}, {VK_DOWN, true}, {VK_RETURN, false}, {VK_RETURN, true}});
    const auto still = m_probe.waitForMenu();
    ASSERT_TRUE(still.has_value());
    EXPECT_EQ(still->window, menu->window) << "Enter on a greyed item closed the menu";
    keys({{VK_ESCAPE, false}, {VK_ESCAPE, true}});
    ASSERT_TRUE(MenuProbe::waitUntilClosed(menu->window));
    roundTrip();
    EXPECT_EQ(m_program.text(lbl_State), L"");
}

// Ctrl+Z is the window's undo wherever the focus is but in a text box: there it is the box's
// own, which takes back what was typed, and the window's undo does not run.
TEST_F(UndoE2E, CtrlZUndoesOutsideTheTextBoxesAndIsTheBoxsOwnInThem) {
    const struct {
        ControlId focus;
        bool textBox;
    } cases[] = {
        {Lst_Result, false}, {Btn_Search, false}, {Opt_AddExt, false},
        {Txt_Path, true},    {Txt_Ext, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kControls[c.focus].name);
        m_program.setText(lbl_State, L"");
        focusByTab(c.focus);
        if (c.textBox) {
            const std::wstring before = m_program.text(c.focus);
            keys({{'X', false}, {'X', true}});
            ASSERT_TRUE(e2e::waitFor([&] { return m_program.text(c.focus) == before + L"x"; }));
            pressCtrlZ();
            // The box's undo and the window's would run from the same key press, in order:
            // once the box has taken back the letter, a window's undo would have shown.
            EXPECT_TRUE(e2e::waitFor([&] { return m_program.text(c.focus) == before; }))
                << "the box's own undo did not run";
            EXPECT_EQ(m_program.text(lbl_State), L"");
        } else {
            pressCtrlZ();
            EXPECT_EQ(m_program.waitForStatus(wide(texts::kNothingToUndo)),
                      wide(texts::kNothingToUndo));
            EXPECT_EQ(m_program.focus(), m_program.control(c.focus));
        }
    }
}

}  // namespace
}  // namespace tarvane

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!tarvane::e2e::programFromArguments(argc, argv, "undo_e2e PATH-TO-Tarvane.exe")) {
        return 2;
    }
    // Nothing to undo: the program keeps its journals under %LOCALAPPDATA%, here a fresh folder
    // of this test's, so that the runs of other tests are not offered.
    tarvane::wintest::TempFolder state;
    SetEnvironmentVariableW(L"LOCALAPPDATA", state.path().c_str());
    return RUN_ALL_TESTS();
}
