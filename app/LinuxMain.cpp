// The Linux program tarvane: the program as GtkProgram assembles it, then the main loop until the
// window is gone.
#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/GtkProgram.h"
#include "platform/gtk/Toolkit.h"
#include "platform/posix/ExecutableFolder.h"

namespace {

// Run from the build tree, the program finds its icon beside it; installed, in the icon theme.
void addIconsBesideProgram() {
    std::filesystem::path icons;
    try {
        icons = std::filesystem::path(tarvane::posix::executableFolder()) / "icons";
    } catch (...) {
        return;
    }
    std::error_code error;
    if (std::filesystem::is_directory(icons, error)) {
        gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(gdk_display_get_default()),
                                       icons.c_str());
    }
}

}  // namespace

int main() {
    // A desktop finds the window's desktop entry, and so its icon, by the application ID: GTK
    // gives the program name to the window as its Wayland app_id and its X11 WM_CLASS.
    g_set_prgname(TARVANE_APPLICATION_ID);
    g_set_application_name("Tarvane");
    // The program takes no command line; GTK reads its own settings from the environment.
    if (!tarvane::gtk::initialiseGtk()) {
        std::fprintf(stderr, "tarvane: cannot open a display\n");
        return 1;
    }
    // Nothing may unwind out of main; a failure to build the window ends the program with a
    // non-zero code.
    try {
        addIconsBesideProgram();
        tarvane::GtkProgram program;
        return program.run();
    } catch (...) {
        std::fprintf(stderr, "tarvane: the window could not be built\n");
        return 1;
    }
}
