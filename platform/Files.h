// What the program needs of the file system: one folder listing with a single cursor, and a
// rename that never overwrites. Paths are the program's texts, with the file system's own
// separator between folder and name.
#pragma once

#include "base/Text.h"

namespace tarvane {

namespace attributes {
inline constexpr unsigned kReadOnly = 1;
inline constexpr unsigned kHidden = 2;
inline constexpr unsigned kSystem = 4;
inline constexpr unsigned kDirectory = 16;

// Whether a listing with `selection` yields an entry with these flags: the hidden, system and
// directory flags it carries must all lie in the selection; the read-only flag never excludes.
// Every listing decides by this one rule.
constexpr bool admits(unsigned flags, unsigned selection) {
    return (flags & (kHidden | kSystem | kDirectory) & ~selection) == 0;
}
}  // namespace attributes

class Files {
  public:
    virtual ~Files() = default;

    // The code unit the program writes between a folder and a name: "\" on Windows, "/" on
    // Linux, where "\" is a character of names like any other.
    virtual char16_t separator() const = 0;

    // Abandons the listing under way and starts one over `folder` (a text ending in the separator):
    // yields the first name the selection admits, or the empty text for a missing or empty folder.
    // An entry is admitted when its hidden, system and directory flags all lie in `selection`;
    // "." and ".." never are. Throws Failure when the folder text cannot be searched at all;
    // a start that fails holds nothing.
    virtual Text startListing(TextView folder, unsigned selection) = 0;
    // The next name, or the empty text once all are yielded. Throws Failure when asked again
    // after the empty text without a start in between.
    virtual Text nextName() = 0;
    // Releases what the listing holds; a later nextName fails like one after the end.
    virtual void endListing() = 0;

    // Renames the file `from` to `to` in place: contents and flags kept, never an overwrite,
    // nothing changed on failure (Failure). The new path must name a file in the old path's
    // folder, with a name the platform lets a name hold.
    virtual void rename(TextView from, TextView to) = 0;
};

}  // namespace tarvane
