// The Windows file rename: one file renamed inside its own folder, never over an existing name.
// Sees <windows.h> in its source only; no window, no other backend.
#pragma once

#include "base/Text.h"

namespace tarvane::win32 {

// Gives the file `from` the name `to`, both full paths in the program's text. The new path must
// name an entry of the old path's folder (the same folder text exactly, then one name), and that
// name must be one Windows stores as written: none of \ / : * ? " < > | or a control character,
// not "." or "..", not ending in a blank or ".", at most 255 UTF-16 units, no device name.
// Those rules are checked here because Wine accepts more than Windows does. Then MoveFileExW
// without replace or copy: contents and attributes stay, an existing entry is never replaced.
// Throws Failure, with nothing changed: kBadFileName for a refused text, else the system's
// message for the failure of the call.
void renameInPlace(TextView from, TextView to);

}  // namespace tarvane::win32
