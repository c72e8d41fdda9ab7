// The Win32 window's list menu and undo key under Wine, over a small control table of its own in
// a real window: the menu shows the item the window gives at each opening, greyed or not, in its
// place, and runs the undo only when its enabled item is chosen; Ctrl+Z is the window's undo but
// in a text box, where it is the box's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Failure.h"
#include "platform/win32/Toolkit.h"

namespace tarvane {
namespace {

using win32::kControlIdBase;

enum TestControl : ControlId { Name, List, Start, Option, kTestControls };

constexpr WindowSpec kWindow{u"List menu test", 6000, 4500, {u"微软雅黑", 15.75f, 134, 400}};
using K = ControlKind;

// clang-format off
constexpr std::array<ControlSpec, kTestControls> kTable{{
    // id     name      kind               caption  Left  Top   Width Height Tab
    {Name,   "Name",   K::TextBox,       u"",      120,  120, 3000,  510, 0},
    {List,   "List",   K::ListBox,       u"",      120,  720, 5000, 1800, 1},
    {Start,  "Start",  K::CommandButton, u"开始",   120, 2700, 1455,  495, 2},
    {Option, "Option", K::OptionButton,  u"甲",    1800, 2700, 1815,  420, 3},
}};
// clang-format on

class Events final : public WindowEvents {
  public:
    void onClick(ControlId) override {}
    void onTimer(ControlId) override {}
    void onCloseRequest() override {}
    MenuItem listMenuItem() override {
        ++menuAsks;
        if (menuFails) {
            throw Failure(u"menu");
        }
        return item;
    }
    void onUndo() override { ++undos; }

    MenuItem item;
    bool menuFails = false;
    int menuAsks = 0;
    int undos = 0;
};

// What an open popup menu of this thread showed, read from another thread while the menu's own
// loop ran.
struct SeenMenu {
    int itemCount = 0;
    std::wstring text;
    UINT state = 0;
    POINT corner{};
};

BOOL CALLBACK findPopupMenu(HWND hwnd, LPARAM found) {
    wchar_t name[16] = {};
    if (IsWindowVisible(hwnd) && GetClassNameW(hwnd, name, 16) > 0 &&
        lstrcmpW(name, L"#32768") == 0) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

class ListMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        m_toolkit.createWindow(kWindow, kTable, m_events);
        m_window = reinterpret_cast<HWND>(m_toolkit.windowHandle());
        ASSERT_NE(m_window, nullptr);
        m_toolkit.showWindow(Name);
    }

    HWND hwnd(ControlId id) const { return GetDlgItem(m_window, kControlIdBase + id); }

    // Sends WM_CONTEXTMENU from the list as the list box hands it on, at `at`; meanwhile another
    // thread reads the menu that opens and then posts `keys` to it, as presses in the menu's
    // loop. Nothing when no menu opened.
    std::optional<SeenMenu> openListMenu(LPARAM at, std::vector<WPARAM> keys) {
        std::optional<SeenMenu> seen;
        std::atomic<bool> returned{false};
        const DWORD thread = GetCurrentThreadId();
        std::thread user([&] {
            const ULONGLONG deadline = GetTickCount64() + 30000;
            HWND menu = nullptr;
            while (menu == nullptr && !returned && GetTickCount64() < deadline) {
                EnumThreadWindows(thread, &findPopupMenu, reinterpret_cast<LPARAM>(&menu));
                Sleep(5);
            }
            if (menu == nullptr) {
                return;
            }
            // Menus are the process's: this thread reads the one the window's thread shows.
            auto handle = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
            SeenMenu shown;
            shown.itemCount = GetMenuItemCount(handle);
            wchar_t text[512] = {};
            MENUITEMINFOW item{};
            item.cbSize = sizeof item;
            item.fMask = MIIM_STATE | MIIM_STRING;
            item.dwTypeData = text;
            item.cch = 512;
            if (GetMenuItemInfoW(handle, 0, TRUE, &item)) {
                shown.text = text;
                shown.state = item.fState;
            }
            RECT place{};
            GetWindowRect(menu, &place);
            shown.corner = POINT{place.left, place.top};
            seen = shown;
            for (WPARAM key : keys) {
                PostMessageW(menu, WM_KEYDOWN, key, 0);
            }
        });
        SendMessageW(hwnd(List), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd(List)), at);
        returned = true;
        user.join();
        return seen;
    }

    // Ctrl (and `more`) held as the thread's keyboard state says, a press of Z posted to the
    // focus, and the events it makes handled.
    void pressZ(std::vector<int> held, LPARAM flags = 0) {
        BYTE state[256] = {};
        for (int key : held) {
            state[key] = 0x80;
        }
        ASSERT_TRUE(SetKeyboardState(state));
        HWND focus = GetFocus();
        PostMessageW(focus, WM_KEYDOWN, 'Z', 0x002C0001 | flags);
        PostMessageW(focus, WM_KEYUP, 'Z', 0xC02C0001);
        m_toolkit.processPendingEvents();
        BYTE none[256] = {};
        SetKeyboardState(none);
    }

    Events m_events;
    win32::Toolkit m_toolkit;
    HWND m_window = nullptr;
};

// The item as the window gives it at that opening (an "&" shown as itself, not as the mark of an
// access key), greyed or not; the undo runs only when the enabled item is chosen.
TEST_F(ListMenuTest, ShowsTheWindowsItemAndRunsTheUndoOnlyWhenItsEnabledItemIsChosen) {
    const std::u16string folder = u"撤销上次添加后缀（C:\\A&B\\，2个文件）";
    const struct {
        const char* what;
        bool enabled;
        std::vector<WPARAM> keys;
        int undos;
    } cases[] = {
        {"enabled, chosen", true, {VK_DOWN, VK_RETURN}, 1},
        {"enabled, closed", true, {VK_ESCAPE}, 0},
        // Enter on a greyed item leaves the menu open; Escape closes it.
        {"greyed, Enter", false, {VK_DOWN, VK_RETURN, VK_ESCAPE}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_events.item = MenuItem{Text(folder), c.enabled};
        m_events.undos = 0;
        m_events.menuAsks = 0;
        const auto seen = openListMenu(-1, c.keys);
        ASSERT_TRUE(seen.has_value()) << "no menu opened";
        EXPECT_EQ(seen->itemCount, 1);
        EXPECT_EQ(seen->text, L"撤销上次添加后缀（C:\\A&&B\\，2个文件）");
        EXPECT_EQ((seen->state & MFS_GRAYED) != 0, !c.enabled);
        EXPECT_EQ(m_events.menuAsks, 1);
        EXPECT_EQ(m_events.undos, c.undos);
    }
    m_events.item = MenuItem{Text(u"撤销上次添加后缀"), false};
    const auto again = openListMenu(-1, {VK_ESCAPE});
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->text, L"撤销上次添加后缀") << "an earlier opening's item was shown";
}

// From the keyboard (-1, -1) the menu opens under the selected row, or at the list's top-left
// corner without one; from the mouse, where the pointer is.
TEST_F(ListMenuTest, OpensAtTheSelectedRowTheListsCornerOrThePointer) {
    m_events.item = MenuItem{Text(u"撤销上次添加后缀"), false};
    for (const char16_t* entry : {u"甲", u"乙", u"丙"}) {
        m_toolkit.appendItem(List, entry);
    }
    RECT client{};
    GetClientRect(hwnd(List), &client);
    POINT corner{client.left, client.top};
    ClientToScreen(hwnd(List), &corner);
    SendMessageW(hwnd(List), LB_SETCURSEL, 1, 0);
    RECT row{};
    SendMessageW(hwnd(List), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    POINT underRow{row.left, row.bottom};
    ClientToScreen(hwnd(List), &underRow);

    const auto atRow = openListMenu(-1, {VK_ESCAPE});
    ASSERT_TRUE(atRow.has_value());
    EXPECT_EQ(atRow->corner.x, underRow.x);
    EXPECT_EQ(atRow->corner.y, underRow.y);

    SendMessageW(hwnd(List), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    const auto atCorner = openListMenu(-1, {VK_ESCAPE});
    ASSERT_TRUE(atCorner.has_value());
    EXPECT_EQ(atCorner->corner.x, corner.x);
    EXPECT_EQ(atCorner->corner.y, corner.y);

    const POINT pointer{corner.x + 37, corner.y + 21};
    const auto atPointer = openListMenu(MAKELPARAM(pointer.x, pointer.y), {VK_ESCAPE});
    ASSERT_TRUE(atPointer.has_value());
    EXPECT_EQ(atPointer->corner.x, pointer.x);
    EXPECT_EQ(atPointer->corner.y, pointer.y);
}

TEST_F(ListMenuTest, AWindowWhoseItemFailsOpensNoMenuAndRunsNothing) {
    m_events.menuFails = true;
    // A menu that opened would be closed by this Escape and seen.
    EXPECT_FALSE(openListMenu(-1, {VK_ESCAPE}).has_value());
    EXPECT_EQ(m_events.menuAsks, 1);
    EXPECT_EQ(m_events.undos, 0);
}

// One undo per press of Ctrl+Z alone, wherever the focus is but in a text box.
TEST_F(ListMenuTest, CtrlZIsTheWindowsUndoOutsideTheTextBox) {
    const struct {
        const char* what;
        ControlId focus;
        std::vector<int> held;
        LPARAM flags;
        int undos;
    } cases[] = {
        {"on the list", List, {VK_CONTROL}, 0, 1},
        {"on a button", Start, {VK_CONTROL}, 0, 1},
        {"on an option button", Option, {VK_CONTROL}, 0, 1},
        {"in the text box", Name, {VK_CONTROL}, 0, 0},
        {"without Ctrl", List, {}, 0, 0},
        {"with Shift", List, {VK_CONTROL, VK_SHIFT}, 0, 0},
        {"with Alt (AltGr)", List, {VK_CONTROL, VK_MENU}, 0, 0},
        {"the key's repeat", List, {VK_CONTROL}, LPARAM{1} << 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFocus(hwnd(c.focus));
        ASSERT_EQ(GetFocus(), hwnd(c.focus));
        m_events.undos = 0;
        pressZ(c.held, c.flags);
        EXPECT_EQ(m_events.undos, c.undos);
    }
}

TEST_F(ListMenuTest, CtrlZInTheTextBoxIsTheBoxsOwnUndo) {
    m_toolkit.setText(Name, u"abc");
    SetFocus(hwnd(Name));
    SendMessageW(hwnd(Name), EM_SETSEL, 3, 3);
    PostMessageW(hwnd(Name), WM_CHAR, 'x', 0x002D0001);
    m_toolkit.processPendingEvents();
    ASSERT_EQ(m_toolkit.text(Name), u"abcx");
    pressZ({VK_CONTROL});
    EXPECT_EQ(m_toolkit.text(Name), u"abc");
    EXPECT_EQ(m_events.undos, 0);
}

}  // namespace
}  // namespace tarvane
