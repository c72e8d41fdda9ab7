// The Windows file rename: the one file an entry names renamed inside its own folder, never a
// folder, never over an existing name. Sees <windows.h> in its source only; no window.
#pragma once

#include "base/Text.h"

namespace tarvane::win32 {

// Gives the file `from` the name `to`, both paths in the program's text, or fails and changes
// nothing.
//
// The texts: the new path must name an entry of the old path's folder (the same folder text,
// then one name; no empty, "." or ".." part anywhere in the old path), and the new name must be
// one Windows stores as written (base/InPlace.h). The old name may be any name a file can hold,
// including those the Win32 path rules would change (a trailing "." or blank, a device name),
// because it is passed in the literal "\\?\" form: "d\photos." names the file "photos.", never
// the folder "d\photos". The folder text is made absolute as Windows reads it (relative to the
// current folder, "\" the root of the current drive), which is how the listing read it; a
// folder part that this reading would change (one ending in "." or a blank) is refused.
//
// The object: the old path is opened itself (a link is not followed), must not be a folder, and
// the opened object must be the entry of that folder under that name; the rename then goes
// through the handle, without replacing. Throws Failure: kBadFileName for a refused text or an
// object that is not that entry, else the system's message for the failing call.
void renameInPlace(TextView from, TextView to);

// The absolute form of `folder` (a folder text ending in a separator, or empty for the current
// folder) as it follows the literal prefix: "C:\Data\", "UNC\server\share\d\" for a network
// path. Throws Failure (kBadFileName) for a text Windows would read as another folder or one
// that names a device.
Text literalFolder(TextView folder);

}  // namespace tarvane::win32
