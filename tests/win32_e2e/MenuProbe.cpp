// The menu probe: a DLL that a WH_GETMESSAGE hook loads into the program under test. Whenever
// the program's thread takes a message (also inside a popup menu's own loop) and the test has
// asked, it reads the open popup menu of that thread into the shared record. Win32 only; no part
// of the program.
#include "tests/win32_e2e/MenuProbe.h"

#include <windows.h>

namespace {

using tarvane::e2e::MenuProbeRecord;

BOOL CALLBACK findPopupMenu(HWND hwnd, LPARAM found) {
    wchar_t name[16] = {};
    if (IsWindowVisible(hwnd) && GetClassNameW(hwnd, name, 16) > 0 &&
        lstrcmpW(name, L"#32768") == 0) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

void read(MenuProbeRecord& record) {
    record.itemCount = -1;
    record.state = 0;
    record.id = 0;
    record.text[0] = L'\0';
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &findPopupMenu, reinterpret_cast<LPARAM>(&window));
    if (window == nullptr) {
        return;
    }
    auto menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
    record.itemCount = GetMenuItemCount(menu);
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STATE | MIIM_ID | MIIM_STRING;
    item.dwTypeData = record.text;
    item.cch = static_cast<UINT>(sizeof record.text / sizeof record.text[0]);
    if (record.itemCount > 0 && GetMenuItemInfoW(menu, 0, TRUE, &item)) {
        record.state = item.fState;
        record.id = item.wID;
    }
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    menuProbeHook(int code, WPARAM wParam, LPARAM lParam) {
    wchar_t name[64];
    tarvane::e2e::menuProbeRecordName(GetCurrentProcessId(), name);
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (mapping != nullptr) {
        void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(MenuProbeRecord));
        if (view != nullptr) {
            auto& record = *static_cast<MenuProbeRecord*>(view);
            const LONG asked = record.asked;
            if (asked != record.answered) {
                read(record);
                InterlockedExchange(&record.answered, asked);
            }
            UnmapViewOfFile(view);
        }
        CloseHandle(mapping);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
