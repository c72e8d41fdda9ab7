// The style table of the Win32 controls, the option buttons' group and their clipping.
#include "platform/win32/ControlStyles.h"

namespace tarvane::win32 {

ControlStyle controlStyle(ControlKind kind, bool opensGroup) {
    // Siblings clip each other so that where two overlap, the one first in the tab order is
    // painted on top, always the same way.
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    switch (kind) {
        case ControlKind::Label:
            return {L"STATIC", kChild | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0};
        case ControlKind::TextBox:
            return {L"EDIT", kChild | WS_TABSTOP | WS_GROUP | ES_LEFT | ES_AUTOHSCROLL,
                    WS_EX_CLIENTEDGE};
        case ControlKind::CommandButton:
            return {L"BUTTON", kChild | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0};
        case ControlKind::OptionButton:
            return {L"BUTTON",
                    kChild | WS_TABSTOP | BS_AUTORADIOBUTTON | (opensGroup ? WS_GROUP : 0u), 0};
        case ControlKind::ListBox:
            return {L"LISTBOX",
                    kChild | WS_TABSTOP | WS_GROUP | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS |
                        LBS_NOINTEGRALHEIGHT,
                    WS_EX_CLIENTEDGE};
        case ControlKind::Line:
            // An empty static filled with black in WM_CTLCOLORSTATIC: SS_BLACKRECT would take
            // the frame colour, which is grey in some colour schemes.
            return {L"STATIC", kChild | SS_LEFT | SS_NOPREFIX, 0};
        case ControlKind::Timer:
            break;
    }
    return {L"STATIC", kChild, 0};  // a timer has no window; nothing asks for its style
}

void clipOption(HWND option, const layout::PixelRect& own, std::span<const layout::Cover> covers) {
    RECT box;
    if (covers.empty()) {
        if (GetWindowRgnBox(option, &box) != ERROR) {
            SetWindowRgn(option, nullptr, FALSE);
        }
        return;
    }
    Region region = rectangleRegion(0, 0, own.width, own.height);
    for (const layout::Cover& cover : covers) {
        const layout::PixelRect& part = cover.part;
        const Region cut =
            rectangleRegion(part.x, part.y, part.x + part.width, part.y + part.height);
        CombineRgn(region.get(), region.get(), cut.get(), RGN_DIFF);
    }
    // Once set, the region belongs to the window.
    if (SetWindowRgn(option, region.get(), FALSE) != 0) {
        region.release();
    }
}

}  // namespace tarvane::win32
