// Real input through xdotool. The X11 header comes after gtkmm's, which must come first, and in
// this file alone: its macros (None, Status, ...) clash with other headers of the tests.
#include "tests/gtk/XInput.h"

#include <gdk/x11/gdkx.h>

#include <cmath>
#include <cstdio>

namespace tarvane::gtk::testing {

bool xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    gint status = -1;
    GError* error = nullptr;
    const bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                  nullptr, nullptr, nullptr, &status, &error);
    if (error != nullptr) {
        std::fprintf(stderr, "xdotool: %s\n", error->message);
        g_error_free(error);
    }
    return ran && g_spawn_check_wait_status(status, nullptr);
}

bool clickAt(Gtk::Window& window, Gtk::Widget& widget, double x, double y, int button) {
    graphene_point_t at = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
    graphene_point_t inWindow;
    if (!gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(window.gobj()), &at, &inWindow)) {
        return false;
    }
    // The window's surface holds its client-side decorations around the window widget.
    double left = 0, top = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(window.gobj()), &left, &top);
    const Window xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window.gobj())));
    return xdotool({"mousemove", "--window", std::to_string(xid),
                    std::to_string(std::lround(inWindow.x + left)),
                    std::to_string(std::lround(inWindow.y + top)), "click",
                    std::to_string(button)});
}

bool press(const std::string& keys) {
    return xdotool({"key", "--clearmodifiers", keys});
}

}  // namespace tarvane::gtk::testing
