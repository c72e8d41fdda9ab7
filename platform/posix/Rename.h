// The Linux file rename: one file renamed inside its own folder, never over an existing name.
// Sees the kernel's calls and the program's text only; no toolkit, no other backend.
#pragma once

#include "base/Text.h"

namespace tarvane::posix {

// Gives the file `from` the name `to`, both program texts with "\" as the separator (a "/"
// separates as well, since the kernel reads it so). The new path must name an entry of the old
// path's folder: the same folder text exactly, then one name that is neither "." nor "..".
// Contents, mode and owner stay (the inode keeps its identity); an existing entry of the new
// name is never replaced. Throws Failure, with nothing changed, when a check refuses the texts
// (kBadFileName) or the kernel refuses the rename (the system's own message).
void renameInPlace(TextView from, TextView to);

// How renameInPlace asks the kernel. kNoReplace is the normal start: renameat2 with
// RENAME_NOREPLACE, falling back to kLinkThenUnlink where the file system refuses the flag.
// Starting at kLinkThenUnlink lets the fallback be exercised on any file system.
enum class RenameStrategy { kNoReplace, kLinkThenUnlink };
void renameInPlace(TextView from, TextView to, RenameStrategy start);

}  // namespace tarvane::posix
