// The rules that keep a rename in its folder, shared by every file layer and the in-memory
// model: an entry must read as the listed folder's text followed by one plain name, and on
// Windows a name must be one a file can hold, a new name one Windows stores as written.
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

// "." or "..", the folder itself and its parent, as a system's listing yields them: a
// NUL-terminated name of any character type.
template <class Char>
constexpr bool isDotOrDotDot(const Char* name) {
    return name[0] == Char('.') &&
           (name[1] == Char('\0') || (name[1] == Char('.') && name[2] == Char('\0')));
}

// A name that names one entry directly in its folder: an entry name with no separator and no
// NUL (which would end it early for the system).
bool isPlainName(TextView name, TextView separators);

// The name part of `entry` when it reads as `folder` (the text a listing's entries begin with)
// followed by one plain name; throws Failure (texts::kBadFileName) for any other entry: one from
// another folder, one whose folder part a replacement changed, one whose name holds a
// separator or is "." or "..". The folder text itself is the system's to resolve.
TextView nameInFolder(TextView entry, TextView folder, TextView separators);

// CON, PRN, AUX, NUL, COM1-9, LPT1-9 (also with a superscript 1, 2 or 3), whatever extension
// follows: Windows opens the device for such a name, so a file can never be given one.
bool isDeviceName(TextView name);

// A name a file can hold on Windows, read literally (relative to an open folder, where the path
// rules change nothing): an entry name with none of \ / : * ? " < > | and no code unit below 32.
// A ":" would name a stream of another file, or with no folder a path on a drive.
bool isLiteralWindowsName(TextView name);

// A name Windows stores exactly as written: a literal name (above) of at most 255 units, not
// ending in a blank or "." (the path rules would drop those and another name would be stored),
// and no device name.
bool isStorableWindowsName(TextView name);

}  // namespace tarvane
