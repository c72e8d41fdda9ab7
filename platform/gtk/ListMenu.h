// The list's context menu and the undo key of the GTK window: a popover menu of one item, made
// from the window's item each time it opens (a right-click on the list; Shift+F10 or the Menu key
// while the list has the focus), and Ctrl+Z on the window while the focus is in no text box.
// Depends on gtkmm and the platform interfaces only.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/Toolkit.h"

namespace tarvane::gtk {

class ListMenu {
  public:
    // Runs one of the window's handlers as the toolkit runs them: nothing it throws comes back,
    // and it waits while the toolkit holds events back.
    using Dispatch = std::function<void(std::function<void(WindowEvents&)>)>;

    // The menu item's action, as the menu model and assistive tools name it: "listmenu.undo".
    static constexpr char kActions[] = "listmenu";
    static constexpr char kUndoAction[] = "undo";

    ListMenu() = default;
    ~ListMenu();
    ListMenu(const ListMenu&) = delete;
    ListMenu& operator=(const ListMenu&) = delete;

    // Gives `list` (the widget that holds the list view, where right-clicks open the menu) its
    // menu and `window` its undo key.
    void attach(Gtk::Window& window, Gtk::Widget& list, Dispatch dispatch);
    // Leaves the widgets as they were; before they are destroyed.
    void detach();

    // The menu, for the program's drivers and tests; nullptr unless attached.
    Gtk::PopoverMenu* popover() { return m_popover.get(); }

  private:
    // Asks the window for its item and shows it pointing at `at` (the list's coordinates), or,
    // without a place, under the selected row where it is in view, else at the list's top-left.
    void open(std::optional<Gdk::Rectangle> at);
    void show(const MenuItem& item, Gdk::Rectangle at);
    Gdk::Rectangle keyboardPlace() const;
    void chosen();
    // The focus goes back to the widget that had it when the menu opened, as it does after a
    // menu on the other system; GTK would give it to the list's frame.
    void closed();
    void forgetReturnFocus();
    bool keyPressed(guint keyval, guint keycode, Gdk::ModifierType state);
    void keyReleased(guint keyval, guint keycode, Gdk::ModifierType state);
    bool listHasFocus() const;
    bool textHasFocus() const;
    bool matches(const Glib::RefPtr<Gtk::ShortcutTrigger>& trigger) const;

    Gtk::Window* m_window = nullptr;
    Gtk::Widget* m_list = nullptr;
    Dispatch m_dispatch;
    std::unique_ptr<Gtk::PopoverMenu> m_popover;
    Glib::RefPtr<Gio::SimpleAction> m_undo;
    bool m_shownEnabled = false;
    GtkWidget* m_returnFocus = nullptr;  // a reference held while the menu is open
    Glib::RefPtr<Gtk::GestureClick> m_rightClick;
    Glib::RefPtr<Gtk::EventControllerKey> m_keys;
    Glib::RefPtr<Gtk::ShortcutTrigger> m_undoTrigger;
    Glib::RefPtr<Gtk::ShortcutTrigger> m_menuTrigger;
    // The undo key's press seen, its release not yet: a held key's repeats undo nothing more.
    guint m_undoKeyDown = 0;
    sigc::connection m_activeChanged;
    sigc::connection m_pendingUndo;
};

}  // namespace tarvane::gtk
