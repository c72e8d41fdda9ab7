// The GTK program: the main window over the GTK toolkit and the Linux file layer, built in this
// one place for the program's main, the GTK tests and the GTK benchmark. Sees the window and those
// two backends only; needs GTK initialised (gtk::initialiseGtk) before it is made.
#pragma once

#include <string>

#include "platform/gtk/CommonDialogs.h"
#include "platform/gtk/Shell.h"
#include "platform/gtk/Toolkit.h"
#include "platform/posix/Clock.h"
#include "platform/posix/Files.h"
#include "platform/posix/StateStore.h"
#include "window/Frm_Main.h"

namespace tarvane {

class GtkProgram {
  public:
    // Over the user's state folder.
    GtkProgram();
    // Over another state folder (bytes), for tests and benchmarks.
    explicit GtkProgram(std::string stateFolder);
    GtkProgram(const GtkProgram&) = delete;
    GtkProgram& operator=(const GtkProgram&) = delete;

    // Starts the window and runs the main loop until the window is gone; the loop's exit code.
    int run();

    gtk::Toolkit toolkit;
    posix::Files files;
    posix::Clock clock;
    gtk::Shell shell{toolkit};
    gtk::CommonDialogs dialogs{toolkit};
    posix::StateStore state;
    // Built, not started: a caller starts it when its own set-up is done (or through run).
    Frm_Main window;
};

}  // namespace tarvane
