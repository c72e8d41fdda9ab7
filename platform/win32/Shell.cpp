// ShellExecuteA by name. shell32.dll is not imported when the program loads, so a missing DLL is
// a failure of the request instead of a program that does not start.
#include "platform/win32/Shell.h"

#include "platform/win32/CommonDialogs.h"

namespace tarvane::win32 {

void Shell::open(std::intptr_t owner, TextView verb, TextView address, TextView parameters,
                 TextView directory, int show) {
    using ShellExecuteFunction = HINSTANCE WINAPI(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    ShellExecuteFunction* execute = m_shell32.entry<ShellExecuteFunction>("ShellExecuteA");
    const std::string ansiVerb = ansiFromText(verb);
    const std::string ansiAddress = ansiFromText(address);
    const std::string ansiParameters = ansiFromText(parameters);
    const std::string ansiDirectory = ansiFromText(directory);
    // The value says whether the shell found a program for the address; nobody is told.
    execute(reinterpret_cast<HWND>(owner), ansiVerb.c_str(), ansiAddress.c_str(),
            ansiParameters.c_str(), ansiDirectory.c_str(), show);
}

}  // namespace tarvane::win32
