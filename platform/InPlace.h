// The rule that keeps a rename in its folder, shared by every file layer: the new path must name
// an entry in the old path's folder. Paths are the program's texts; both slashes separate.
#pragma once

#include "platform/Text.h"

namespace tarvane {

// A path split at its last separator ("\" or "/"); the folder part keeps that separator, so a
// bare name has the empty folder part.
struct PathParts {
    TextView folder;
    TextView name;
};

PathParts splitPath(TextView path);

// A name that stands for an entry of its own folder: not empty, not "." nor "..".
bool isEntryName(TextView name);

// Throws Failure unless `to` names an entry in the folder of `from`, compared as text and not
// resolved (".." or a doubled separator in typed input would otherwise reach another folder),
// and neither path holds a NUL (which would end it early for the system). Returns the new name,
// for the platform's own rules on what a name may hold.
TextView checkInPlace(TextView from, TextView to);

}  // namespace tarvane
