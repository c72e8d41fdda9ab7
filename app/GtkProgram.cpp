// The GTK program's one assembly of its backends and its window.
#include "app/GtkProgram.h"

#include <utility>

namespace tarvane {

GtkProgram::GtkProgram() : window(Platform{toolkit, files, clock, shell, dialogs, state}) {}

GtkProgram::GtkProgram(std::string stateFolder)
    : state(std::move(stateFolder)),
      window(Platform{toolkit, files, clock, shell, dialogs, state}) {}

int GtkProgram::run() {
    window.start();
    return toolkit.run();
}

}  // namespace tarvane
