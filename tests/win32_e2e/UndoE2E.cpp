// Drives the real Tarvane.exe under Wine + Xvfb the ways a user reaches undo: the list's context
// menu (a right-click, Shift+F10, the Menu key), read inside the program by the menu probe, and
// Ctrl+Z on the list, a button, an option button and in the text boxes, all by real input
// (SendInput); then runs over real folders, the program closed and started again between the run
// and its undo. The program's path is the first argument; it runs with a state folder of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Texts.h"
#include "tests/win32/TempFolder.h"
#include "tests/win32_e2e/Driver.h"
#include "tests/win32_e2e/MenuProbe.h"
#include "window/Controls.h"

namespace tarvane {
namespace {

using e2e::kPatienceMs;
using e2e::Program;
using e2e::tree;
using e2e::TreeEntry;
using e2e::wide;
using wintest::TempFolder;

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

void leftClickAt(POINT at) {
    ASSERT_TRUE(SetCursorPos(at.x, at.y));
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
}

// Moves the focus with Tab, as a user does, until it is on `id`.
void focusByTab(const Program& program, ControlId id) {
    for (int step = 0; step < 2 * kControlCount && program.focus() != program.control(id); ++step) {
        HWND at = program.focus();
        keys({{VK_TAB, false}, {VK_TAB, true}});
        e2e::waitFor([&] { return program.focus() != at; });
    }
    ASSERT_EQ(program.focus(), program.control(id)) << kControls[id].name;
}

// Waits until the program has handled everything sent before: a message it answers only from its
// own loop, after the handler that runs now has returned.
void roundTrip(const Program& program) {
    DWORD_PTR ignored = 0;
    ASSERT_NE(SendMessageTimeoutW(program.window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kPatienceMs,
                                  &ignored),
              0);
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

    void focusByTab(ControlId id) { tarvane::focusByTab(m_program, id); }
    void roundTrip() const { tarvane::roundTrip(m_program); }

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

// The system's identity of each entry of a tree (volume serial number and file ID), by its path
// relative to `folder`: which file a name leads to.
std::map<std::wstring, std::pair<DWORD, ULONGLONG>> identities(const std::wstring& folder) {
    std::map<std::wstring, std::pair<DWORD, ULONGLONG>> found;
    for (const std::wstring& path : e2e::names(tree(folder))) {
        HANDLE entry = CreateFileW((folder + L"\\" + path).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION information{};
        if (entry != INVALID_HANDLE_VALUE && GetFileInformationByHandle(entry, &information)) {
            found[path] = {information.dwVolumeSerialNumber,
                           (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) |
                               information.nFileIndexLow};
        } else {
            found[path] = {0, 0};
        }
        if (entry != INVALID_HANDLE_VALUE) {
            CloseHandle(entry);
        }
    }
    return found;
}

// Whether every entry has an identity of its own: what makes a comparison of identities tell
// one file from another.
bool distinct(const std::map<std::wstring, std::pair<DWORD, ULONGLONG>>& identities) {
    std::set<std::pair<DWORD, ULONGLONG>> seen;
    for (const auto& [path, identity] : identities) {
        if (identity.second == 0 || !seen.insert(identity).second) {
            return false;
        }
    }
    return true;
}

// `count` files with contents of their own in `folder`, and a sub-folder with a file, which no
// run or undo of the folder may touch.
void fill(const TempFolder& folder, int count) {
    for (int i = 0; i < count; ++i) {
        e2e::writeFile(folder.at(L"IMG_" + std::to_wstring(i) + L".jpg"),
                       "photo " + std::to_string(i));
    }
    folder.folder(L"sub");
    e2e::writeFile(folder.at(L"sub\\inner.txt"), "inner");
}

// The tree after add extension "bak" of its listed files: the sub-folder's entries as they were.
std::vector<TreeEntry> withBak(std::vector<TreeEntry> entries) {
    for (TreeEntry& entry : entries) {
        if (entry.path.rfind(L"sub", 0) != 0) {
            entry.path += L".bak";
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
    return entries;
}

std::wstring undoItem(const std::wstring& folder, int files) {
    return wide(texts::kUndoMenu) + wide(texts::kUndoMenuOpen) + folder +
           wide(texts::kUndoMenuBetween) + std::to_wstring(files) + wide(texts::kUndoMenuClose);
}

std::wstring undoDone(int files) {
    return wide(texts::kUndoDonePrefix) + std::to_wstring(files) + wide(texts::kUndoDoneSuffix);
}

// A run in one start of the program and its undo in the next: each test has a state folder of
// its own (%LOCALAPPDATA% for the programs it starts), so that it alone has run what is offered.
class UndoAfterRestartE2E : public ::testing::Test {
  protected:
    UndoAfterRestartE2E() {
        wchar_t previous[32768];
        const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", previous, 32768);
        m_previousState = length > 0 && length < 32768 ? previous : L"";
        SetEnvironmentVariableW(L"LOCALAPPDATA", m_state.path().c_str());
    }
    ~UndoAfterRestartE2E() override {
        m_probe.reset();
        m_program.reset();
        SetEnvironmentVariableW(L"LOCALAPPDATA",
                                m_previousState.empty() ? nullptr : m_previousState.c_str());
    }

    // A new process of the program, its window in the foreground with the probe loaded, and its
    // status line cleared, so that whatever it shows next is new.
    void start() {
        m_probe.reset();
        m_program.emplace();
        ASSERT_NE(m_program->window(), nullptr) << "no window appeared";
        m_probe.emplace(m_program->window());
        ASSERT_TRUE(m_probe->installed()) << "the menu probe is not loaded";
        ASSERT_TRUE(e2e::waitFor([&] { return GetForegroundWindow() == m_program->window(); }));
        m_program->setText(lbl_State, L"");
    }
    // Closes the program as a user does, with its exit button, and waits until it has ended.
    void close() {
        m_probe.reset();
        m_program->click(Btn_Exit);
        ASSERT_TRUE(m_program->waitForExit().has_value()) << "the program did not end";
        m_program.reset();
    }

    // Searches `folder` and adds "bak" to every listed file; returns the path box's text as the
    // search left it.
    std::wstring runAddExt(const TempFolder& folder, int files) {
        if (!m_program->search(folder.path())) {
            ADD_FAILURE() << "the search did not end";
            return L"";
        }
        EXPECT_EQ(m_program->entries().size(), static_cast<std::size_t>(files));
        const std::wstring listed = m_program->text(Txt_Path);
        m_program->click(Opt_AddExt);
        m_program->setText(Txt_Ext, L"bak");
        EXPECT_EQ(m_program->start(texts::kOperationDone), wide(texts::kOperationDone));
        return listed;
    }

    // Opens the list's menu with a right-click and reads its item.
    std::optional<ShownMenu> rightClickTheList() {
        RECT client{};
        HWND list = m_program->control(Lst_Result);
        GetClientRect(list, &client);
        POINT at{client.left + 40, client.top + 25};
        ClientToScreen(list, &at);
        rightClickAt(at);
        return m_probe->waitForMenu();
    }

    TempFolder m_state;
    std::wstring m_previousState;
    std::optional<Program> m_program;
    std::optional<MenuProbe> m_probe;
};

// A run of 2,000 files, the program closed and started again: the list's menu of the new process
// offers that run with the folder as the search wrote it and its count; choosing the item with
// the pointer gives every file its old name back, the same file under it, and leaves the list and
// the path box as they were (here another folder's search); then nothing is left to undo.
TEST_F(UndoAfterRestartE2E, ARunOf2000FilesIsUndoneFromTheListMenuOfTheNextStart) {
    constexpr int kFiles = 2000;
    TempFolder folder;
    fill(folder, kFiles);
    const std::vector<TreeEntry> before = tree(folder.path());
    const auto identitiesBefore = identities(folder.path());
    ASSERT_EQ(before.size(), static_cast<std::size_t>(kFiles + 2));
    ASSERT_TRUE(distinct(identitiesBefore));

    ASSERT_NO_FATAL_FAILURE(start());
    const std::wstring listed = runAddExt(folder, kFiles);
    EXPECT_EQ(listed, folder.path() + L"\\");
    ASSERT_EQ(tree(folder.path()), withBak(before));
    ASSERT_NO_FATAL_FAILURE(close());

    ASSERT_NO_FATAL_FAILURE(start());
    TempFolder other;
    fill(other, 3);
    ASSERT_TRUE(m_program->search(other.path()));
    const std::vector<std::wstring> otherEntries = m_program->entries();
    const std::wstring otherPath = m_program->text(Txt_Path);
    m_program->setText(lbl_State, L"");

    const auto menu = rightClickTheList();
    ASSERT_TRUE(menu.has_value()) << "no menu opened";
    EXPECT_EQ(menu->itemCount, 1);
    EXPECT_EQ(menu->text, undoItem(listed, kFiles));
    EXPECT_FALSE(menu->greyed);
    // The menu's one item fills it: its middle is on the item.
    leftClickAt(POINT{(menu->place.left + menu->place.right) / 2,
                      (menu->place.top + menu->place.bottom) / 2});
    EXPECT_EQ(m_program->waitForStatus(wide(texts::kUndoDonePrefix)).value_or(L""),
              undoDone(kFiles));
    EXPECT_TRUE(MenuProbe::waitUntilClosed(menu->window));
    EXPECT_EQ(tree(folder.path()), before);
    EXPECT_EQ(identities(folder.path()), identitiesBefore) << "a name leads to another file";
    EXPECT_EQ(m_program->entries(), otherEntries) << "the undo changed the list";
    EXPECT_EQ(m_program->text(Txt_Path), otherPath) << "the undo changed the path box";

    m_program->setText(lbl_State, L"");
    ASSERT_NO_FATAL_FAILURE(focusByTab(*m_program, Lst_Result));
    pressCtrlZ();
    EXPECT_EQ(m_program->waitForStatus(wide(texts::kNothingToUndo)).value_or(L""),
              wide(texts::kNothingToUndo));
    const auto after = rightClickTheList();
    ASSERT_TRUE(after.has_value()) << "no menu opened";
    EXPECT_EQ(after->itemCount, 1);
    EXPECT_EQ(after->text, wide(texts::kUndoMenu));
    EXPECT_TRUE(after->greyed);
    keys({{VK_ESCAPE, false}, {VK_ESCAPE, true}});
    ASSERT_TRUE(MenuProbe::waitUntilClosed(after->window));
    EXPECT_EQ(tree(folder.path()), before);
}

// Ctrl+Z in the next start: in the path box it takes back what was typed there and leaves the
// run alone; on a button it undoes the run.
TEST_F(UndoAfterRestartE2E, CtrlZOfTheNextStartUndoesTheRunOutsideThePathBoxOnly) {
    constexpr int kFiles = 20;
    TempFolder folder;
    fill(folder, kFiles);
    const std::vector<TreeEntry> before = tree(folder.path());
    const auto identitiesBefore = identities(folder.path());
    ASSERT_TRUE(distinct(identitiesBefore));

    ASSERT_NO_FATAL_FAILURE(start());
    runAddExt(folder, kFiles);
    const std::vector<TreeEntry> renamed = tree(folder.path());
    ASSERT_EQ(renamed, withBak(before));
    ASSERT_NO_FATAL_FAILURE(close());

    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(focusByTab(*m_program, Txt_Path));
    const std::wstring typed = m_program->text(Txt_Path);
    keys({{'X', false}, {'X', true}});
    ASSERT_TRUE(e2e::waitFor([&] { return m_program->text(Txt_Path) == typed + L"x"; }));
    pressCtrlZ();
    EXPECT_TRUE(e2e::waitFor([&] { return m_program->text(Txt_Path) == typed; }))
        << "the box's own undo did not run";
    ASSERT_NO_FATAL_FAILURE(roundTrip(*m_program));
    EXPECT_EQ(m_program->text(lbl_State), L"") << "Ctrl+Z in the path box ran the window's undo";
    EXPECT_EQ(tree(folder.path()), renamed);

    ASSERT_NO_FATAL_FAILURE(focusByTab(*m_program, Btn_Search));
    pressCtrlZ();
    EXPECT_EQ(m_program->waitForStatus(wide(texts::kUndoDonePrefix)).value_or(L""),
              undoDone(kFiles));
    EXPECT_EQ(tree(folder.path()), before);
    EXPECT_EQ(identities(folder.path()), identitiesBefore);
    EXPECT_EQ(m_program->focus(), m_program->control(Btn_Search));
    EXPECT_EQ(m_program->text(Txt_Path), typed);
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
