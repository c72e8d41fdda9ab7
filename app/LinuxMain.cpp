// The Linux program tarvane: the main window over the GTK toolkit and the Linux file layer, then
// the main loop until the window is gone.
#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/gtk/CommonDialogs.h"
#include "platform/gtk/Shell.h"
#include "platform/gtk/Toolkit.h"
#include "platform/posix/Clock.h"
#include "platform/posix/ExecutableFolder.h"
#include "platform/posix/Files.h"
#include "platform/posix/StateStore.h"
#include "window/Frm_Main.h"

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
        tarvane::gtk::Toolkit toolkit;
        tarvane::posix::Files files;
        tarvane::posix::Clock clock;
        tarvane::gtk::Shell shell(toolkit);
        tarvane::gtk::CommonDialogs dialogs(toolkit);
        tarvane::posix::StateStore state;
        tarvane::Frm_Main window(tarvane::Platform{toolkit, files, clock, shell, dialogs, state});
        window.start();
        return toolkit.run();
    } catch (...) {
        std::fprintf(stderr, "tarvane: the window could not be built\n");
        return 1;
    }
}
