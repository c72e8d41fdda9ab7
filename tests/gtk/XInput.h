// Real input for the GTK window tests: the pointer and the keyboard of the test display, driven
// by xdotool through the X test extension, so that the window gets the events a user's hands
// make. Depends on gtkmm and xdotool only.
#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

namespace tarvane::gtk::testing {

// Runs xdotool with `arguments` and waits for it; the input it makes reaches the window when the
// main context runs next. False when it could not run or failed.
bool xdotool(std::vector<std::string> arguments);

// A click of `button` (3: the right one) at (x, y) of `widget`, in the window `window`.
bool clickAt(Gtk::Window& window, Gtk::Widget& widget, double x, double y, int button);

// Presses and releases `keys` as xdotool names them ("ctrl+z", "shift+F10", "Menu").
bool press(const std::string& keys);

}  // namespace tarvane::gtk::testing
