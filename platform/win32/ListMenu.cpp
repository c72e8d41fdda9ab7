// The list's popup menu, made afresh each time it opens so that it shows the window's item as it
// is at that moment, and the undo key's test.
#include "platform/win32/ListMenu.h"

#include <string>

namespace tarvane::win32 {

namespace {

constexpr UINT kUndoCommand = 1;

// Owns one menu of CreatePopupMenu.
class PopupMenu {
  public:
    PopupMenu() : m_menu(CreatePopupMenu()) {}
    ~PopupMenu() {
        if (m_menu != nullptr) {
            DestroyMenu(m_menu);
        }
    }
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;
    HMENU get() const noexcept { return m_menu; }

  private:
    HMENU m_menu;
};

// A menu reads "&" as the mark of the next character's access key: a folder named "A&B" shows
// as itself only with each "&" doubled. The text ends at a NUL, as the menu would end it.
std::wstring menuText(TextView text) {
    std::wstring units;
    for (char16_t unit : text) {
        if (unit == u'\0') {
            break;
        }
        if (unit == u'&') {
            units.push_back(L'&');
        }
        units.push_back(static_cast<wchar_t>(unit));
    }
    return units;
}

POINT menuPlace(HWND list, LPARAM at) {
    if (at != -1) {
        return POINT{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    }
    RECT client{};
    GetClientRect(list, &client);
    POINT place{client.left, client.top};
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    RECT row{};
    RECT shown{};
    if (selected != LB_ERR &&
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(selected),
                     reinterpret_cast<LPARAM>(&row)) != LB_ERR &&
        IntersectRect(&shown, &row, &client)) {
        place = POINT{shown.left, shown.bottom};
    }
    ClientToScreen(list, &place);
    return place;
}

}  // namespace

bool chooseFromListMenu(HWND owner, HWND list, LPARAM at, const MenuItem& item) {
    PopupMenu menu;
    if (menu.get() == nullptr) {
        return false;
    }
    const std::wstring text = menuText(item.text);
    const UINT state = item.enabled ? MF_ENABLED : MF_GRAYED;
    if (!AppendMenuW(menu.get(), MF_STRING | state, kUndoCommand, text.c_str())) {
        return false;
    }
    const POINT place = menuPlace(list, at);
    // The command comes back here, after the menu's own message loop has ended, instead of as
    // a WM_COMMAND inside it.
    const BOOL chosen = TrackPopupMenu(
        menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON,
        place.x, place.y, 0, owner, nullptr);
    return item.enabled && chosen == static_cast<BOOL>(kUndoCommand);
}

bool isUndoKeyPress(const MSG& message) {
    constexpr LPARAM kWasDown = LPARAM{1} << 30;
    return message.message == WM_KEYDOWN && message.wParam == 'Z' &&
           (message.lParam & kWasDown) == 0 && GetKeyState(VK_CONTROL) < 0 &&
           GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0;
}

bool isTextBox(HWND hwnd) {
    wchar_t name[16] = {};
    return GetClassNameW(hwnd, name, 16) > 0 && lstrcmpiW(name, L"Edit") == 0;
}

}  // namespace tarvane::win32
