// How each kind of control of the table becomes a standard Win32 control (its window class and
// styles), the option buttons' one group, and how an option button is clipped under the text
// boxes the layout finds over it. Depends on <windows.h>, the toolkit interface and the layout.
#pragma once

#include <windows.h>

#include <span>

#include "platform/Toolkit.h"
#include "platform/layout/ControlLayout.h"
#include "platform/win32/Handles.h"

namespace tarvane::win32 {

struct ControlStyle {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

// The window class and styles of a control of `kind`, visible. The option buttons form one group:
// the first of them in the Z-order opens it (`opensGroup`), and the control after the last, which
// is not an option button, closes it with its own WS_GROUP.
ControlStyle controlStyle(ControlKind kind, bool opensGroup);

// An option button's rectangle may reach under a text box beside it. Where they overlap, the text
// box stays whole and takes the clicks: the option button's window region leaves out the parts
// the text boxes cover (`own` is its place); with none, it has no region, its whole window.
void clipOption(HWND option, const layout::PixelRect& own, std::span<const layout::Cover> covers);

}  // namespace tarvane::win32
