// The list's popover menu, given the window's item afresh at each opening, and the window's undo
// key. The keys are taken on the window before any widget sees them (the capture phase), so the
// list and the buttons never see Ctrl+Z; a text box is left its own.
#include "platform/gtk/ListMenu.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tarvane::gtk {

namespace {

// A menu model's label marks its access key with "_": a folder named "a_b" shows as itself only
// with each "_" doubled.
std::string menuLabel(TextView text) {
    const std::string shown = utf8ForDisplay(text);
    std::string label;
    for (char byte : shown) {
        if (byte == '_') {
            label.push_back('_');
        }
        label.push_back(byte);
    }
    return label;
}

// The first row under `root` that shows itself selected, where it is on screen.
Gtk::Widget* selectedRow(Gtk::Widget& root) {
    for (Gtk::Widget* child = root.get_first_child(); child != nullptr;
         child = child->get_next_sibling()) {
        if (!child->get_mapped()) {
            continue;
        }
        if ((child->get_state_flags() & Gtk::StateFlags::SELECTED) == Gtk::StateFlags::SELECTED) {
            return child;
        }
        if (Gtk::Widget* found = selectedRow(*child)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

ListMenu::~ListMenu() {
    detach();
}

void ListMenu::attach(Gtk::Window& window, Gtk::Widget& list, Dispatch dispatch) {
    detach();
    m_window = &window;
    m_list = &list;
    m_dispatch = std::move(dispatch);

    auto actions = Gio::SimpleActionGroup::create();
    m_undo = actions->add_action(kUndoAction, [this] {
        try {
            chosen();
        } catch (...) {
            // Nothing may unwind into GTK.
        }
    });
    list.insert_action_group(kActions, actions);

    m_popover = std::make_unique<Gtk::PopoverMenu>();
    m_popover->set_has_arrow(false);
    m_popover->set_position(Gtk::PositionType::BOTTOM);
    m_popover->set_halign(Gtk::Align::START);
    m_popover->set_parent(list);
    m_popover->signal_closed().connect([this] {
        try {
            closed();
        } catch (...) {
        }
    });

    m_rightClick = Gtk::GestureClick::create();
    m_rightClick->set_button(GDK_BUTTON_SECONDARY);
    // Before the rows' own gestures, which may claim the press.
    m_rightClick->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    m_rightClick->signal_pressed().connect([this](int, double x, double y) {
        try {
            open(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
        } catch (...) {
        }
    });
    list.add_controller(m_rightClick);

    m_undoTrigger = Gtk::ShortcutTrigger::parse_string("<Control>z");
    m_menuTrigger = Gtk::ShortcutTrigger::parse_string("<Shift>F10|Menu");
    m_keys = Gtk::EventControllerKey::create();
    m_keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    m_keys->signal_key_pressed().connect(
        [this](guint keyval, guint keycode, Gdk::ModifierType state) {
            try {
                return keyPressed(keyval, keycode, state);
            } catch (...) {
                return false;
            }
        },
        false);
    m_keys->signal_key_released().connect(
        [this](guint keyval, guint keycode, Gdk::ModifierType state) {
            keyReleased(keyval, keycode, state);
        });
    window.add_controller(m_keys);
    // A release that went to another window never comes here: leaving the window ends the press.
    m_activeChanged = window.property_is_active().signal_changed().connect([this] {
        if (!m_window->is_active()) {
            m_undoKeyDown = 0;
        }
    });
}

void ListMenu::detach() {
    forgetReturnFocus();
    m_pendingUndo.disconnect();
    m_activeChanged.disconnect();
    if (m_window != nullptr && m_keys) {
        m_window->remove_controller(m_keys);
    }
    if (m_list != nullptr) {
        if (m_rightClick) {
            m_list->remove_controller(m_rightClick);
        }
        m_list->insert_action_group(kActions, Glib::RefPtr<Gio::ActionGroup>());
    }
    if (m_popover) {
        m_popover->unparent();
        m_popover.reset();
    }
    m_undoTrigger.reset();
    m_menuTrigger.reset();
    m_keys.reset();
    m_rightClick.reset();
    m_undo.reset();
    m_window = nullptr;
    m_list = nullptr;
    m_undoKeyDown = 0;
}

void ListMenu::open(std::optional<Gdk::Rectangle> at) {
    m_dispatch([this, at](WindowEvents& events) {
        const MenuItem item = events.listMenuItem();
        show(item, at ? *at : keyboardPlace());
    });
}

void ListMenu::show(const MenuItem& item, Gdk::Rectangle at) {
    if (!m_popover) {
        return;
    }
    auto model = Gio::Menu::create();
    model->append(menuLabel(item.text), std::string(kActions) + "." + kUndoAction);
    m_undo->set_enabled(item.enabled);
    m_shownEnabled = item.enabled;
    m_popover->set_menu_model(model);
    m_popover->set_pointing_to(at);
    forgetReturnFocus();
    if (Gtk::Widget* focus = m_window->get_focus()) {
        m_returnFocus = GTK_WIDGET(g_object_ref(focus->gobj()));
    }
    m_popover->popup();
}

Gdk::Rectangle ListMenu::keyboardPlace() const {
    const int width = m_list->get_width(), height = m_list->get_height();
    if (Gtk::Widget* row = selectedRow(*m_list)) {
        graphene_rect_t bounds;
        if (gtk_widget_compute_bounds(row->gobj(), m_list->gobj(), &bounds)) {
            const int left = static_cast<int>(bounds.origin.x);
            const int top = static_cast<int>(bounds.origin.y);
            const int bottom = static_cast<int>(bounds.origin.y + bounds.size.height);
            if (bottom > 0 && top < height && left < width) {
                return Gdk::Rectangle(std::max(left, 0), std::min(bottom, height), 1, 1);
            }
        }
    }
    return Gdk::Rectangle(0, 0, 1, 1);
}

void ListMenu::chosen() {
    if (!m_shownEnabled) {
        return;
    }
    m_shownEnabled = false;
    m_popover->popdown();
    // The undo runs from the main loop once the menu has gone, not inside the menu's click.
    m_pendingUndo.disconnect();
    m_pendingUndo = Glib::signal_idle().connect([this] {
        try {
            m_dispatch([](WindowEvents& events) { events.onUndo(); });
        } catch (...) {
        }
        return false;
    });
}

void ListMenu::closed() {
    GtkWidget* focus = std::exchange(m_returnFocus, nullptr);
    if (focus == nullptr) {
        return;
    }
    // Only to a widget still shown in the window: a row may have been given up meanwhile.
    if (gtk_widget_get_mapped(focus) && gtk_widget_get_root(focus) == GTK_ROOT(m_window->gobj())) {
        gtk_widget_grab_focus(focus);
    }
    g_object_unref(focus);
}

void ListMenu::forgetReturnFocus() {
    if (GtkWidget* focus = std::exchange(m_returnFocus, nullptr)) {
        g_object_unref(focus);
    }
}

bool ListMenu::keyPressed(guint, guint keycode, Gdk::ModifierType) {
    if (matches(m_undoTrigger)) {
        if (textHasFocus()) {
            return false;  // the box's own undo
        }
        if (m_undoKeyDown == 0) {
            m_undoKeyDown = keycode;
            m_dispatch([](WindowEvents& events) { events.onUndo(); });
        }
        return true;
    }
    if (matches(m_menuTrigger) && listHasFocus()) {
        open(std::nullopt);
        return true;
    }
    return false;
}

void ListMenu::keyReleased(guint, guint keycode, Gdk::ModifierType) {
    if (keycode == m_undoKeyDown) {
        m_undoKeyDown = 0;
    }
}

bool ListMenu::listHasFocus() const {
    Gtk::Widget* focus = m_window->get_focus();
    return focus != nullptr && (focus == m_list || focus->is_ancestor(*m_list));
}

bool ListMenu::textHasFocus() const {
    Gtk::Widget* focus = m_window->get_focus();
    return dynamic_cast<Gtk::Editable*>(focus) != nullptr;
}

bool ListMenu::matches(const Glib::RefPtr<Gtk::ShortcutTrigger>& trigger) const {
    const Glib::RefPtr<const Gdk::Event> event = m_keys->get_current_event();
    // A partial match is the same key on the keyboard's other layout (a Cyrillic one, say).
    return trigger && event && trigger->trigger(event, false) != Gdk::KeyMatch::NONE;
}

}  // namespace tarvane::gtk
