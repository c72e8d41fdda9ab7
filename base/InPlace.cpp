// The in-place rule of renames and the Windows name rule.
#include "base/InPlace.h"

#include "base/Failure.h"

namespace tarvane {

namespace {

constexpr std::size_t kMaxWindowsNameUnits = 255;

char16_t upper(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

}  // namespace

PathParts splitPath(TextView path, TextView separators) {
    const std::size_t last = path.find_last_of(separators);
    if (last == TextView::npos) {
        return {TextView(), path};
    }
    return {path.substr(0, last + 1), path.substr(last + 1)};
}

bool isEntryName(TextView name) {
    return !name.empty() && name != u"." && name != u"..";
}

bool isPlainPath(TextView path, TextView separators) {
    const std::size_t start = path.find_first_not_of(separators);
    if (start == TextView::npos) {
        return false;  // empty, or a root alone: no entry is named
    }
    TextView rest = path.substr(start);
    for (;;) {
        const std::size_t end = rest.find_first_of(separators);
        if (!isEntryName(rest.substr(0, end))) {
            return false;
        }
        if (end == TextView::npos) {
            return true;
        }
        rest.remove_prefix(end + 1);
    }
}

TextView checkInPlace(TextView from, TextView to, TextView separators) {
    if (from.find(u'\0') != TextView::npos || to.find(u'\0') != TextView::npos) {
        throw Failure(kBadFileName);
    }
    if (!isPlainPath(from, separators)) {
        throw Failure(kBadFileName);
    }
    const PathParts oldParts = splitPath(from, separators);
    const PathParts newParts = splitPath(to, separators);
    if (oldParts.folder != newParts.folder || !isEntryName(oldParts.name) ||
        !isEntryName(newParts.name)) {
        throw Failure(kBadFileName);
    }
    return newParts.name;
}

bool isDeviceName(TextView name) {
    TextView stem = name.substr(0, name.find(u'.'));
    while (!stem.empty() && stem.back() == u' ') {
        stem.remove_suffix(1);
    }
    Text upperStem;
    for (char16_t unit : stem) {
        upperStem.push_back(upper(unit));
    }
    if (upperStem == u"CON" || upperStem == u"PRN" || upperStem == u"AUX" || upperStem == u"NUL") {
        return true;
    }
    if (upperStem.size() != 4 ||
        !(upperStem.starts_with(u"COM") || upperStem.starts_with(u"LPT"))) {
        return false;
    }
    // Windows reads the Latin-1 superscripts 1, 2 and 3 as digits of a port number too.
    const char16_t digit = upperStem[3];
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
           digit == u'\u00B3';
}

bool isStorableWindowsName(TextView name) {
    if (!isEntryName(name) || name.size() > kMaxWindowsNameUnits) {
        return false;
    }
    for (char16_t unit : name) {
        if (unit < 0x20 || TextView(u"\\/:*?\"<>|").find(unit) != TextView::npos) {
            return false;
        }
    }
    if (name.back() == u' ' || name.back() == u'.') {
        return false;
    }
    return !isDeviceName(name);
}

}  // namespace tarvane
