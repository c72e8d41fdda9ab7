// The Windows program's one assembly of its backends and its window.
#include "app/Win32Program.h"

#include <utility>

namespace tarvane {

Win32Program::Win32Program() : window(Platform{toolkit, files, clock, shell, dialogs, state}) {}

Win32Program::Win32Program(std::wstring stateFolder)
    : state(std::move(stateFolder)),
      window(Platform{toolkit, files, clock, shell, dialogs, state}) {}

Win32Program::Win32Program(StateStore& other)
    : window(Platform{toolkit, files, clock, shell, dialogs, other}) {}

int Win32Program::run() {
    window.start();
    return toolkit.run();
}

}  // namespace tarvane
