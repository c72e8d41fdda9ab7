// The GTK window's list menu and undo key, driven by real X input (xdotool through the X test
// extension) on the test display: over a small control table of its own, the menu shows the
// window's item at each opening and runs the undo only when its enabled item is chosen, Ctrl+Z
// is the window's undo but in a text box; then the real program's window, with nothing to undo
// and with a run of an earlier start of the program, undone from the menu or by Ctrl+Z.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Texts.h"
#include "platform/gtk/Toolkit.h"
#include "tests/gtk/Driver.h"
#include "tests/gtk/OwnStateFolder.h"
#include "tests/gtk/XInput.h"
#include "tests/posix/TempFolder.h"

namespace tarvane::gtk::testing {
namespace {

enum TestControl : ControlId { Name, List, Start, kTestControls };

using K = ControlKind;
constexpr WindowSpec kWindow{u"List menu test", 6000, 4500, {u"微软雅黑", 15.75f, 134, 400}};
// clang-format off
constexpr std::array<ControlSpec, kTestControls> kTable{{
    // id    name     kind               caption  Left  Top   Width Height Tab
    {Name,  "Name",  K::TextBox,       u"",      120,  120, 3000,  510, 0},
    {List,  "List",  K::ListBox,       u"",      120,  720, 5000, 2400, 1},
    {Start, "Start", K::CommandButton, u"开始",   120, 3600, 1455,  495, 2},
}};
// clang-format on

bool rightClick(Gtk::Window& window, Gtk::Widget& widget, double x, double y) {
    return clickAt(window, widget, x, y, 3);
}

// What the popover menu shows: its one item's label and whether it can be chosen.
struct ShownItem {
    int items = 0;
    std::string label;
    bool sensitive = false;
};

void collectItems(Gtk::Widget& root, std::vector<Gtk::Widget*>& into) {
    for (Gtk::Widget* child = root.get_first_child(); child != nullptr;
         child = child->get_next_sibling()) {
        if (std::string(G_OBJECT_TYPE_NAME(child->gobj())) == "GtkModelButton") {
            into.push_back(child);
        } else {
            collectItems(*child, into);
        }
    }
}

ShownItem shownItem(Gtk::PopoverMenu& menu) {
    std::vector<Gtk::Widget*> items;
    collectItems(menu, items);
    ShownItem shown;
    shown.items = static_cast<int>(items.size());
    if (!items.empty()) {
        // The label the item shows, as the screen and assistive tools have it.
        for (Gtk::Widget* child = items.front()->get_first_child(); child != nullptr;
             child = child->get_next_sibling()) {
            if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
                shown.label = label->get_text();
            }
        }
        shown.sensitive = items.front()->is_sensitive();
    }
    return shown;
}

class Events final : public WindowEvents {
  public:
    void onClick(ControlId id) override { clicks.push_back(id); }
    void onTimer(ControlId) override {}
    void onCloseRequest() override {}
    MenuItem listMenuItem() override {
        ++menuAsks;
        return item;
    }
    void onUndo() override { ++undos; }

    MenuItem item;
    int menuAsks = 0;
    int undos = 0;
    std::vector<ControlId> clicks;
};

class GtkListMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        m_toolkit.createWindow(kWindow, kTable, m_events);
        m_toolkit.showWindow(Start);
        ASSERT_TRUE(pumpUntil([&] { return m_toolkit.window()->get_mapped(); }));
        ASSERT_TRUE(pumpUntil([&] { return m_toolkit.window()->is_active(); }))
            << "the window never had the keyboard";
        for (const char16_t* row : {u"甲", u"乙", u"丙"}) {
            m_toolkit.appendItem(List, row);
        }
        ASSERT_NE(m_toolkit.listMenu(), nullptr);
        // Laid out: the pointer finds the list where it is drawn.
        ASSERT_TRUE(pumpUntil([&] {
            return listView().get_first_child() != nullptr &&
                   listView().get_first_child()->get_height() > 0;
        }));
    }
    void TearDown() override {
        m_toolkit.destroyWindow();
        pumpFor(20);
    }

    Gtk::Window& window() { return *m_toolkit.window(); }
    Gtk::Widget& widget(ControlId id) {
        return *findWidget(window(), kTable[static_cast<std::size_t>(id)].name);
    }
    Gtk::Widget& listView() { return *findByClass(widget(List), "view"); }
    Gtk::PopoverMenu& menu() { return *m_toolkit.listMenu(); }
    bool menuShown() { return menu().get_mapped(); }
    bool waitForMenu() {
        return pumpUntil([&] { return menuShown(); });
    }
    bool waitUntilClosed() {
        return pumpUntil([&] { return !menuShown(); });
    }
    Gdk::Rectangle pointedAt() {
        Gdk::Rectangle at;
        menu().get_pointing_to(at);
        return at;
    }
    // Presses Ctrl+Z where the focus is (in no text box) and waits for its undo: everything the
    // X server had from before has been handled by then.
    bool barrier() {
        const int before = m_events.undos;
        return press("ctrl+z") && pumpUntil([&] { return m_events.undos == before + 1; });
    }

    Events m_events;
    gtk::Toolkit m_toolkit;
};

// The item as the window gives it at that opening ("_" shown as itself, not as the mark of an
// access key), where the pointer is; the menu opens with its item focused, Enter chooses it and
// the undo runs once the menu has gone, the focus back where it was.
TEST_F(GtkListMenu, ARightClickShowsTheWindowsItemAndChoosingItRunsTheUndo) {
    m_events.item = MenuItem{u"撤销上次添加后缀（/home/u/a_b/，2个文件）", true};
    ASSERT_TRUE(rightClick(window(), widget(List), 40, 25));
    ASSERT_TRUE(waitForMenu()) << "no menu opened";
    EXPECT_EQ(m_events.menuAsks, 1);
    const ShownItem shown = shownItem(menu());
    EXPECT_EQ(shown.items, 1);
    EXPECT_EQ(shown.label, "撤销上次添加后缀（/home/u/a_b/，2个文件）");
    EXPECT_TRUE(shown.sensitive);
    EXPECT_EQ(pointedAt().get_x(), 40);
    EXPECT_EQ(pointedAt().get_y(), 25);
    ASSERT_TRUE(press("Return"));
    EXPECT_TRUE(pumpUntil([&] { return m_events.undos == 1; })) << "the undo did not run";
    EXPECT_FALSE(menuShown());
    EXPECT_EQ(window().get_focus(), &widget(Start));
    ASSERT_TRUE(barrier());
    EXPECT_EQ(m_events.undos, 2) << "one choice ran more than one undo";
}

// The greyed item cannot be chosen; Escape closes the menu; the next opening asks again and
// shows what the window gives then.
TEST_F(GtkListMenu, TheGreyedItemRunsNothingAndEachOpeningAsksAgain) {
    m_events.item = MenuItem{Text(texts::kUndoMenu), false};
    ASSERT_TRUE(rightClick(window(), widget(List), 30, 30));
    ASSERT_TRUE(waitForMenu());
    ShownItem shown = shownItem(menu());
    EXPECT_EQ(shown.label, utf8FromText(texts::kUndoMenu));
    EXPECT_FALSE(shown.sensitive);
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(press("space"));
    ASSERT_TRUE(press("Escape"));
    ASSERT_TRUE(waitUntilClosed());
    ASSERT_TRUE(barrier());
    EXPECT_EQ(m_events.undos, 1) << "the greyed item ran the undo";

    m_events.item = MenuItem{u"撤销上次添加后缀（/tmp/，1个文件）", true};
    ASSERT_TRUE(rightClick(window(), widget(List), 30, 30));
    ASSERT_TRUE(waitForMenu());
    shown = shownItem(menu());
    EXPECT_EQ(shown.label, "撤销上次添加后缀（/tmp/，1个文件）");
    EXPECT_TRUE(shown.sensitive);
    EXPECT_EQ(m_events.menuAsks, 2);
    ASSERT_TRUE(press("Escape"));
    ASSERT_TRUE(waitUntilClosed());
}

// Shift+F10 and the Menu key open the menu while the list has the focus: under the selected row,
// or at the list's top-left corner without one; elsewhere they open nothing.
TEST_F(GtkListMenu, ShiftF10AndTheMenuKeyOpenItWhileTheListHasTheFocus) {
    m_events.item = MenuItem{Text(texts::kUndoMenu), false};
    for (const char* keys : {"shift+F10", "Menu"}) {
        SCOPED_TRACE(keys);
        listView().grab_focus();
        ASSERT_TRUE(press(keys));
        ASSERT_TRUE(waitForMenu()) << "no menu opened";
        EXPECT_EQ(pointedAt().get_x(), 0);
        EXPECT_EQ(pointedAt().get_y(), 0);
        ASSERT_TRUE(press("Escape"));
        ASSERT_TRUE(waitUntilClosed());
        Gtk::Widget* focus = window().get_focus();
        EXPECT_TRUE(focus == &listView() || (focus != nullptr && focus->is_ancestor(listView())))
            << "the focus did not go back to the list";
    }

    auto selection = std::dynamic_pointer_cast<Gtk::SingleSelection>(
        dynamic_cast<Gtk::ListView&>(listView()).get_model());
    selection->set_selected(1);
    ASSERT_TRUE(pumpUntil([&] {
        graphene_rect_t ignored;
        return gtk_widget_compute_bounds(listView().gobj(), widget(List).gobj(), &ignored);
    }));
    pumpFor(50);
    listView().grab_focus();
    ASSERT_TRUE(press("Menu"));
    ASSERT_TRUE(waitForMenu());
    Gtk::Widget* selected = nullptr;
    for (Gtk::Widget* row = listView().get_first_child(); row != nullptr;
         row = row->get_next_sibling()) {
        if ((row->get_state_flags() & Gtk::StateFlags::SELECTED) == Gtk::StateFlags::SELECTED) {
            selected = row;
        }
    }
    ASSERT_NE(selected, nullptr) << "no row shows the selection";
    graphene_rect_t row;
    ASSERT_TRUE(gtk_widget_compute_bounds(selected->gobj(), widget(List).gobj(), &row));
    EXPECT_EQ(pointedAt().get_x(), static_cast<int>(row.origin.x));
    EXPECT_EQ(pointedAt().get_y(), static_cast<int>(row.origin.y + row.size.height));
    EXPECT_GT(row.origin.y, 0) << "the second row";
    ASSERT_TRUE(press("Escape"));
    ASSERT_TRUE(waitUntilClosed());

    widget(Start).grab_focus();
    ASSERT_TRUE(press("shift+F10"));
    ASSERT_TRUE(press("Menu"));
    ASSERT_TRUE(barrier());
    EXPECT_EQ(m_events.menuAsks, 3) << "a menu opened without the list's focus";
}

// One undo per press of Ctrl+Z wherever the focus is but in a text box, where the box takes
// back what was typed; a held key's repeats undo nothing more.
TEST_F(GtkListMenu, CtrlZIsTheWindowsUndoOutsideTheTextBoxAndTheBoxsOwnInIt) {
    listView().grab_focus();
    ASSERT_TRUE(press("ctrl+z"));
    ASSERT_TRUE(pumpUntil([&] { return m_events.undos == 1; })) << "on the list";
    widget(Start).grab_focus();
    ASSERT_TRUE(press("ctrl+z"));
    ASSERT_TRUE(pumpUntil([&] { return m_events.undos == 2; })) << "on the button";
    EXPECT_TRUE(m_events.clicks.empty());

    // Held down until the keyboard repeats it: the first press undoes, the repeats do not. The
    // test's own watcher sees each press before the window does.
    int pressesOfZ = 0;
    auto watcher = Gtk::EventControllerKey::create();
    watcher->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    watcher->signal_key_pressed().connect(
        [&](guint keyval, guint, Gdk::ModifierType) {
            pressesOfZ += keyval == GDK_KEY_z ? 1 : 0;
            return false;
        },
        false);
    window().add_controller(watcher);
    ASSERT_TRUE(xdotool({"keydown", "ctrl", "keydown", "z"}));
    const bool repeated = pumpUntil([&] { return pressesOfZ >= 3; });
    ASSERT_TRUE(xdotool({"keyup", "z", "keyup", "ctrl"}));
    ASSERT_TRUE(repeated) << "the keyboard never repeated the held key";
    ASSERT_TRUE(barrier());
    EXPECT_EQ(m_events.undos, 4) << "a held key's repeats undid more";
    window().remove_controller(watcher);

    auto& box = dynamic_cast<Gtk::Editable&>(widget(Name));
    widget(Name).grab_focus();
    ASSERT_TRUE(pumpUntil([&] { return window().get_focus() != nullptr; }));
    ASSERT_TRUE(press("x"));
    ASSERT_TRUE(pumpUntil([&] { return box.get_text() == "x"; })) << "typing reached no box";
    ASSERT_TRUE(press("ctrl+z"));
    EXPECT_TRUE(pumpUntil([&] { return box.get_text().empty(); })) << "the box's undo did not run";
    widget(Start).grab_focus();
    ASSERT_TRUE(barrier());
    EXPECT_EQ(m_events.undos, 5) << "Ctrl+Z in the text box ran the window's undo";
}

// The real program: with nothing to undo, the menu shows the plain item, greyed; Ctrl+Z on the
// list reaches the window's undo, which says so; in the path box it is the box's own.
TEST(GtkUndoWindow, ShowsThePlainItemAndCtrlZReachesTheUndoOutsideThePathBox) {
    OwnStateFolder state;
    Program program;
    ASSERT_TRUE(pumpUntil([&] {
        return program.gtkWindow().is_active() && program.widget(Lst_Result).get_height() > 0;
    }));
    Gtk::PopoverMenu* menu = program.toolkit.listMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(rightClick(program.gtkWindow(), program.widget(Lst_Result), 50, 40));
    ASSERT_TRUE(pumpUntil([&] { return menu->get_mapped(); })) << "no menu opened";
    const ShownItem shown = shownItem(*menu);
    EXPECT_EQ(shown.items, 1);
    EXPECT_EQ(shown.label, utf8FromText(texts::kUndoMenu));
    EXPECT_FALSE(shown.sensitive);
    ASSERT_TRUE(press("Escape"));
    ASSERT_TRUE(pumpUntil([&] { return !menu->get_mapped(); }));

    auto& path = dynamic_cast<Gtk::Editable&>(program.widget(Txt_Path));
    program.widget(Txt_Path).grab_focus();
    ASSERT_TRUE(press("x"));
    ASSERT_TRUE(pumpUntil([&] { return path.get_text() == "x"; }));
    ASSERT_TRUE(press("ctrl+z"));
    EXPECT_TRUE(pumpUntil([&] { return path.get_text().empty(); }));
    EXPECT_EQ(program.statusText(), texts::kReady);

    Gtk::Widget* list = findByClass(program.widget(Lst_Result), "view");
    ASSERT_NE(list, nullptr);
    list->grab_focus();
    ASSERT_TRUE(press("ctrl+z"));
    EXPECT_TRUE(pumpUntil([&] { return program.statusText() == texts::kNothingToUndo; }))
        << "the undo was not reached";
}

// One entry of a tree: its path under the tree's root, its inode (which file the name leads to)
// and, for a file, its contents.
struct TreeEntry {
    std::string path;
    ino_t inode;
    std::string contents;
    bool operator==(const TreeEntry&) const = default;
};

void PrintTo(const TreeEntry& entry, std::ostream* out) {
    *out << entry.path << " (inode " << entry.inode << ")";
}

std::vector<TreeEntry> treeOf(const std::string& root) {
    std::vector<TreeEntry> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        struct stat info {};
        const std::string path = entry.path().string();
        const bool known = ::lstat(path.c_str(), &info) == 0;
        entries.push_back({path.substr(root.size() + 1), known ? info.st_ino : 0,
                           known && S_ISREG(info.st_mode) ? contentsOf(path) : ""});
    }
    std::sort(entries.begin(), entries.end(),
              [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
    return entries;
}

// The tree after add extension "bak" of the files directly in it: the sub-folder as it was.
std::vector<TreeEntry> withBak(std::vector<TreeEntry> entries) {
    for (TreeEntry& entry : entries) {
        if (entry.path.rfind("sub", 0) != 0) {
            entry.path += ".bak";
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
    return entries;
}

// `count` files with contents of their own, and a sub-folder with a file, which no run or undo
// of the folder may touch.
void fill(const posix::TempFolder& folder, int count) {
    for (int i = 0; i < count; ++i) {
        folder.file("IMG_" + std::to_string(i) + ".jpg", "photo " + std::to_string(i));
    }
    folder.folder("sub");
    folder.file("sub/inner.txt", "inner");
}

Text searchDone(int count) {
    return Text(texts::kSearchDonePrefix) + decimal(count) + texts::kSearchDoneSuffix;
}

Text undoDone(int count) {
    return Text(texts::kUndoDonePrefix) + decimal(count) + texts::kUndoDoneSuffix;
}

// Searches `folder` in a program of its own, adds "bak" to every listed file and ends the
// program; returns the path box's text as the search left it.
Text runAddExtAndClose(const posix::TempFolder& folder, int count) {
    Program program;
    program.type(Txt_Path, folder.path());
    if (!program.clickUntilStatus(Btn_Search, searchDone(count))) {
        ADD_FAILURE() << "the search did not end";
        return Text();
    }
    const Text listed = textFromUtf8(program.shown(Txt_Path));
    program.activate(Opt_AddExt);
    program.type(Txt_Ext, "bak");
    EXPECT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationDone))
        << utf8FromText(program.statusText());
    return listed;
}

std::vector<Text> listed(Program& program) {
    std::vector<Text> all;
    for (Int16 i = 0; i < program.toolkit.itemCount(Lst_Result); ++i) {
        all.push_back(program.toolkit.item(Lst_Result, i));
    }
    return all;
}

bool shownAndActive(Program& program) {
    return pumpUntil([&] {
        return program.gtkWindow().is_active() && program.widget(Lst_Result).get_height() > 0;
    });
}

// A run of 2,000 files, the program ended and made again: the list's menu of the new one offers
// that run with the folder as the search wrote it and its count; choosing the item gives every
// file its old name back, the same file under it, and leaves the list and the path box as they
// were (here another folder's search); then nothing is left to undo.
TEST(GtkUndoWindow, ARunOf2000FilesIsUndoneFromTheListMenuOfTheNextStart) {
    constexpr int kFiles = 2000;
    OwnStateFolder state;
    posix::TempFolder folder;
    fill(folder, kFiles);
    const std::vector<TreeEntry> before = treeOf(folder.path());
    ASSERT_EQ(before.size(), static_cast<std::size_t>(kFiles + 2));

    const Text folderText = runAddExtAndClose(folder, kFiles);
    EXPECT_EQ(folderText, folder.text());
    ASSERT_EQ(treeOf(folder.path()), withBak(before));

    Program later;
    ASSERT_TRUE(shownAndActive(later));
    posix::TempFolder other;
    fill(other, 3);
    later.type(Txt_Path, other.path());
    ASSERT_TRUE(later.clickUntilStatus(Btn_Search, searchDone(3)));
    const std::vector<Text> otherEntries = listed(later);
    const std::string otherPath = later.shown(Txt_Path);
    Gtk::PopoverMenu* menu = later.toolkit.listMenu();
    ASSERT_NE(menu, nullptr);

    ASSERT_TRUE(rightClick(later.gtkWindow(), later.widget(Lst_Result), 50, 40));
    ASSERT_TRUE(pumpUntil([&] { return menu->get_mapped(); })) << "no menu opened";
    ShownItem shown = shownItem(*menu);
    EXPECT_EQ(shown.items, 1);
    EXPECT_EQ(shown.label,
              utf8FromText(Text(texts::kUndoMenu) + texts::kUndoMenuOpen + folderText +
                           texts::kUndoMenuBetween + decimal(kFiles) + texts::kUndoMenuClose));
    EXPECT_TRUE(shown.sensitive);
    // The menu opens with its item focused: Enter chooses it.
    ASSERT_TRUE(press("Return"));
    EXPECT_TRUE(pumpUntil([&] { return later.statusText() == undoDone(kFiles); }))
        << utf8FromText(later.statusText());
    EXPECT_TRUE(pumpUntil([&] { return !menu->get_mapped(); }));
    EXPECT_EQ(treeOf(folder.path()), before);
    EXPECT_EQ(listed(later), otherEntries) << "the undo changed the list";
    EXPECT_EQ(later.shown(Txt_Path), otherPath) << "the undo changed the path box";

    Gtk::Widget* list = findByClass(later.widget(Lst_Result), "view");
    ASSERT_NE(list, nullptr);
    list->grab_focus();
    ASSERT_TRUE(press("ctrl+z"));
    EXPECT_TRUE(pumpUntil([&] { return later.statusText() == texts::kNothingToUndo; }))
        << utf8FromText(later.statusText());
    ASSERT_TRUE(rightClick(later.gtkWindow(), later.widget(Lst_Result), 50, 40));
    ASSERT_TRUE(pumpUntil([&] { return menu->get_mapped(); })) << "no menu opened";
    shown = shownItem(*menu);
    EXPECT_EQ(shown.items, 1);
    EXPECT_EQ(shown.label, utf8FromText(texts::kUndoMenu));
    EXPECT_FALSE(shown.sensitive);
    ASSERT_TRUE(press("Escape"));
    ASSERT_TRUE(pumpUntil([&] { return !menu->get_mapped(); }));
    EXPECT_EQ(treeOf(folder.path()), before);
}

// Ctrl+Z in the next start: in the path box it takes back what was typed there and leaves the
// run alone; on a button it undoes the run.
TEST(GtkUndoWindow, CtrlZOfTheNextStartUndoesTheRunOutsideThePathBoxOnly) {
    constexpr int kFiles = 20;
    OwnStateFolder state;
    posix::TempFolder folder;
    fill(folder, kFiles);
    const std::vector<TreeEntry> before = treeOf(folder.path());
    runAddExtAndClose(folder, kFiles);
    const std::vector<TreeEntry> renamed = treeOf(folder.path());
    ASSERT_EQ(renamed, withBak(before));

    Program later;
    ASSERT_TRUE(shownAndActive(later));
    auto& path = dynamic_cast<Gtk::Editable&>(later.widget(Txt_Path));
    later.widget(Txt_Path).grab_focus();
    ASSERT_TRUE(press("x"));
    ASSERT_TRUE(pumpUntil([&] { return path.get_text() == "x"; })) << "typing reached no box";
    ASSERT_TRUE(press("ctrl+z"));
    EXPECT_TRUE(pumpUntil([&] { return path.get_text().empty(); }))
        << "the box's own undo did not run";
    EXPECT_EQ(later.statusText(), texts::kReady) << "Ctrl+Z in the path box ran the window's undo";
    EXPECT_EQ(treeOf(folder.path()), renamed);

    later.widget(Btn_Search).grab_focus();
    ASSERT_TRUE(press("ctrl+z"));
    EXPECT_TRUE(pumpUntil([&] { return later.statusText() == undoDone(kFiles); }))
        << utf8FromText(later.statusText());
    EXPECT_EQ(treeOf(folder.path()), before);
    EXPECT_EQ(later.gtkWindow().get_focus(), &later.widget(Btn_Search));
    EXPECT_EQ(path.get_text(), "");
}

}  // namespace
}  // namespace tarvane::gtk::testing
