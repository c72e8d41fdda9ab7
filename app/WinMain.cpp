// The Windows program Tarvane.exe: the program as Win32Program assembles it, then the message loop
// until the window is gone.
#include <windows.h>

#include "app/Win32Program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Nothing may unwind out of the program's entry point; a failure to build the window ends
    // the program with a non-zero code.
    try {
        tarvane::Win32Program program;
        return program.run();
    } catch (...) {
        return 1;
    }
}
