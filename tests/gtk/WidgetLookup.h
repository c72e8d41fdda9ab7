// How the GTK tests and the GTK benchmark find the program's widgets: by the name the control
// table gives each one, or by a CSS class GTK gives its own parts. Depends on gtkmm only.
#pragma once

#include <gtkmm.h>

#include <string>

namespace tarvane::gtk::testing {

// The widget of that name under `root` (the control table's names are the widgets' names).
inline Gtk::Widget* findWidget(Gtk::Widget& root, const std::string& name) {
    if (root.get_name().raw() == name) {
        return &root;
    }
    for (Gtk::Widget* child = root.get_first_child(); child != nullptr;
         child = child->get_next_sibling()) {
        if (Gtk::Widget* found = findWidget(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The first widget under `root` that carries the CSS class.
inline Gtk::Widget* findByClass(Gtk::Widget& root, const std::string& cssClass) {
    if (root.has_css_class(cssClass)) {
        return &root;
    }
    for (Gtk::Widget* child = root.get_first_child(); child != nullptr;
         child = child->get_next_sibling()) {
        if (Gtk::Widget* found = findByClass(*child, cssClass)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace tarvane::gtk::testing
