// The Linux file rename: the one entry an old path names, renamed inside its own folder, never
// over an existing name. Sees the kernel's calls and the program's text only; no toolkit.
#pragma once

#include "base/Text.h"

namespace tarvane::posix {

// Gives the entry `from` the name `to`, both program texts with "/" as the separator ("\" is a
// character of names like any other). The new path must name an entry of the old path's folder:
// the same folder text exactly, then one name that is neither "." nor ".."; the old path must
// hold no empty, "." or ".." part after its leading "/". The old path must name something that
// is not a directory; a symbolic link is renamed itself, never its target. Contents, mode and
// owner stay (the inode keeps its identity); an existing entry of the new name is never
// replaced. Throws Failure, with nothing changed, when a check refuses the texts
// (kBadFileName), the old path names a directory or nothing, another process changed the entry
// while it was renamed, or the kernel refuses the rename (the system's own message).
void renameInPlace(TextView from, TextView to);

// How renameInPlace asks the kernel. kNoReplace is the normal start: renameat2 with
// RENAME_NOREPLACE, falling back to kLinkThenUnlink where the file system refuses the flag.
// kLinkThenUnlink links the opened file itself and, where the kernel refuses that, takes the
// way of kLinkByName: a link by the old name, checked afterwards to be the opened file.
// Starting at either link lets the fallback be exercised on any file system.
enum class RenameStrategy { kNoReplace, kLinkThenUnlink, kLinkByName };
void renameInPlace(TextView from, TextView to, RenameStrategy start);

}  // namespace tarvane::posix
