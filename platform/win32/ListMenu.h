// The list's context menu and the undo key of the Win32 window: the one item the window gives,
// shown as a modal popup menu, and which key press is the undo key. Depends on <windows.h> and
// the platform interfaces only.
#pragma once

#include <windows.h>

#include "platform/Toolkit.h"

namespace tarvane::win32 {

// Shows `item` as the one item of a popup menu owned by `owner`, at `at` (screen coordinates, as
// WM_CONTEXTMENU gives them; -1, -1 when the keyboard asked: then at the list's selected row
// where it is in view, else at the list's top-left corner). Returns once the menu has closed:
// true when the item was enabled and chosen.
bool chooseFromListMenu(HWND owner, HWND list, LPARAM at, const MenuItem& item);

// A press of Ctrl+Z without Shift or Alt that is not the keyboard repeating a held key: one undo
// per press, however long the keys are held while an undo runs.
bool isUndoKeyPress(const MSG& message);

// Whether the window is a text box, whose Ctrl+Z is its own.
bool isTextBox(HWND hwnd);

}  // namespace tarvane::win32
