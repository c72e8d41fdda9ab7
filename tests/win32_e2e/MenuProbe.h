// What the menu probe and the end-to-end tests share: the record the probe, loaded into the
// program under test, fills with the item of the popup menu open there. Win32 only.
#pragma once

#include <windows.h>

namespace tarvane::e2e {

// Wine gives a menu's items to its own process only (another process's GetMenuItemInfoW fails
// with ERROR_INVALID_MENU_HANDLE), so a message hook loads the probe into the program, where it
// reads the open popup menu as the system's own accessibility layer would: the menu window
// ("#32768"), its menu (MN_GETHMENU) and its first item (GetMenuItemInfoW).
struct MenuProbeRecord {
    volatile LONG asked;     // set by the test: a new number asks for a reading
    volatile LONG answered;  // set by the probe to `asked` once the reading below is whole
    int itemCount;           // -1: no popup menu open
    UINT state;              // MENUITEMINFOW::fState of the first item
    UINT id;
    wchar_t text[1024];
};

// The name of the record's shared memory for the program whose process id is `processId`.
inline void menuProbeRecordName(DWORD processId, wchar_t (&name)[64]) {
    wsprintfW(name, L"Local\\TarvaneMenuProbe-%lu", processId);
}

}  // namespace tarvane::e2e
