// The Windows program Tarvane.exe: the main window over the Win32 toolkit and file layer, then the
// message loop until the window is gone.
#include <windows.h>

#include "platform/win32/Clock.h"
#include "platform/win32/CommonDialogs.h"
#include "platform/win32/Files.h"
#include "platform/win32/Shell.h"
#include "platform/win32/StateStore.h"
#include "platform/win32/Toolkit.h"
#include "window/Frm_Main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Nothing may unwind out of the program's entry point; a failure to build the window ends
    // the program with a non-zero code.
    try {
        tarvane::win32::Toolkit toolkit;
        tarvane::win32::Files files;
        tarvane::win32::Clock clock;
        tarvane::win32::Shell shell;
        tarvane::win32::CommonDialogs dialogs;
        tarvane::win32::StateStore state;
        tarvane::Frm_Main window(tarvane::Platform{toolkit, files, clock, shell, dialogs, state});
        window.start();
        return toolkit.run();
    } catch (...) {
        return 1;
    }
}
