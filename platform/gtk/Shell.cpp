// Gio::AppInfo::launch_default_for_uri: the handler registered for the address's scheme
// (x-scheme-handler/https for a web page) is started directly by Gio with the address as its
// argument.
#include "platform/gtk/Shell.h"

#include <giomm.h>

namespace tarvane::gtk {

void Shell::open(std::intptr_t owner, TextView verb, TextView address, TextView, TextView, int) {
    if (verb != u"open") {
        return;
    }
    try {
        const std::string uri = utf8FromText(address);
        Glib::RefPtr<Gdk::Display> display;
        if (Gtk::Window* window = m_toolkit.windowFor(owner)) {
            display = window->get_display();
        } else {
            display = Gdk::Display::get_default();
        }
        if (display) {
            Gio::AppInfo::launch_default_for_uri(uri, display->get_app_launch_context());
        } else {
            Gio::AppInfo::launch_default_for_uri(uri);
        }
    } catch (...) {
        // No handler, a handler that could not start, an address that is no text: like
        // ShellExecuteA's value, none of it is reported.
    }
}

}  // namespace tarvane::gtk
