// The rules that keep a rename in its folder, shared by every file layer and the in-memory
// model: the new path must name an entry in the old path's folder, and on Windows the new name
// must be one that Windows stores as written. Paths are the program's texts.
#pragma once

#include "base/Text.h"

namespace tarvane {

// The code units that separate the parts of a path for each file system's own reading of it:
// Windows reads both slashes, Linux only "/". The first is the one the program writes.
inline constexpr TextView kWindowsSeparators = u"\\/";
inline constexpr TextView kPosixSeparators = u"/";

// A path split at its last separator; the folder part keeps that separator, so a bare name has
// the empty folder part.
struct PathParts {
    TextView folder;
    TextView name;
};

PathParts splitPath(TextView path, TextView separators);

// A name that stands for an entry of its own folder: not empty, not "." nor "..".
bool isEntryName(TextView name);

// True when every part of `path` after its leading separators (a root, or the start of a
// Windows network path) is an entry name: no empty part, no "." and no "..". The system would
// resolve those by text, so a path holding one may name something outside the folder it reads
// as being in.
bool isPlainPath(TextView path, TextView separators);

// Throws Failure unless `to` names an entry in the folder of `from`, compared as text and not
// resolved, `from` is a plain path (so that the folder text is the folder the system reaches),
// and neither path holds a NUL (which would end it early for the system). Returns the new name,
// for the platform's own rules on what a name may hold.
TextView checkInPlace(TextView from, TextView to, TextView separators);

// CON, PRN, AUX, NUL, COM1-9, LPT1-9 (also with a superscript 1, 2 or 3), whatever extension
// follows: Windows opens the device for such a name, so a file can never be given one.
bool isDeviceName(TextView name);

// A name Windows stores exactly as written: not empty, not "." or "..", at most 255 units, none
// of \ / : * ? " < > | or a code unit below 32, not ending in a blank or "." (the path rules
// would drop those and another name would be stored), and no device name.
bool isStorableWindowsName(TextView name);

}  // namespace tarvane
