// How each kind of control of the table becomes a standard Win32 control (its window class and
// styles), and the rules that act on several controls at once: the option buttons' one group and
// their clipping under text boxes. Depends on <windows.h> and the toolkit interface only.
#pragma once

#include <windows.h>

#include <span>

#include "platform/Toolkit.h"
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

// One created control and its client rectangle in pixels.
struct PlacedControl {
    HWND hwnd;
    ControlKind kind;
    RECT rect;
};

// An option button's rectangle may reach under a text box beside it. Where they overlap, the text
// box stays whole and takes the clicks: the part of `option` under any of `controls` that is a
// text box, in the option's own coordinates; an empty owner when nothing overlaps.
Region regionOutsideTextBoxes(const PlacedControl& option, std::span<const PlacedControl> controls);

// Gives every option button among `controls` the region that leaves out the text boxes.
void clipOptionsUnderTextBoxes(std::span<const PlacedControl> controls);

}  // namespace tarvane::win32
