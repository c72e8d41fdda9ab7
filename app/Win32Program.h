// The Windows program: the main window over the Win32 toolkit and file layer, built in this one
// place for the program's entry point, the Wine tests and the Wine benchmarks. Sees the window and
// the Win32 backend only.
#pragma once

#include <string>

#include "platform/win32/Clock.h"
#include "platform/win32/CommonDialogs.h"
#include "platform/win32/Files.h"
#include "platform/win32/Shell.h"
#include "platform/win32/StateStore.h"
#include "platform/win32/Toolkit.h"
#include "window/Frm_Main.h"

namespace tarvane {

class Win32Program {
  public:
    // Over the user's state folder.
    Win32Program();
    // Over another state folder, for tests and benchmarks.
    explicit Win32Program(std::wstring stateFolder);
    // Over a state store of the caller's in place of the program's own (a benchmark's that
    // refuses every call).
    explicit Win32Program(StateStore& state);
    Win32Program(const Win32Program&) = delete;
    Win32Program& operator=(const Win32Program&) = delete;

    // Starts the window and runs the message loop until the window is gone; the loop's exit code.
    int run();

    win32::Toolkit toolkit;
    win32::Files files;
    win32::Clock clock;
    win32::Shell shell;
    win32::CommonDialogs dialogs;
    // The program's own state folder, which the window uses unless it was given another store.
    win32::StateStore state;
    // Built, not started: a caller starts it when its own set-up is done (or through run).
    Frm_Main window;
};

}  // namespace tarvane
