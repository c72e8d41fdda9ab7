// The in-place rule of renames.
#include "platform/InPlace.h"

#include "platform/Failure.h"

namespace tarvane {

// Lets a rename through only when both paths, split after their last slash of either kind, have
// the same folder text and a usable name.
PathParts splitPath(TextView path) {
    const std::size_t last = path.find_last_of(u"\\/");
    if (last == TextView::npos) {
        return {TextView(), path};
    }
    return {path.substr(0, last + 1), path.substr(last + 1)};
}

bool isEntryName(TextView name) {
    return !name.empty() && name != u"." && name != u"..";
}

TextView checkInPlace(TextView from, TextView to) {
    // A system call taking NUL-terminated text would stop at an inner NUL.
    if (from.find(u'\0') != TextView::npos || to.find(u'\0') != TextView::npos) {
        throw Failure(kBadFileName);
    }
    const PathParts oldParts = splitPath(from);
    const PathParts newParts = splitPath(to);
    // Folder texts compare unit by unit: "a/x" to "a\y" fails.
    if (oldParts.folder != newParts.folder || !isEntryName(oldParts.name) ||
        !isEntryName(newParts.name)) {
        throw Failure(kBadFileName);
    }
    // A view into `to`, valid only while that text lives.
    return newParts.name;
}

}  // namespace tarvane
