// The in-place rule of renames and the Windows name rule.
#include "base/InPlace.h"

#include "base/Failure.h"

namespace tarvane {

namespace {

constexpr std::size_t kMaxWindowsNameUnits = 255;

// Folds ASCII letters only, which is enough to compare with the device names; other units, the
// superscript digits among them, pass unchanged.
char16_t upper(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

}  // namespace

PathParts splitPath(TextView path, TextView separators) {
    const std::size_t last = path.find_last_of(separators);
    if (last == TextView::npos) {
        return {TextView(), path};
    }
    // "/a/b.txt" splits into "/a/" and "b.txt", and "/a/" into "/a/" and an empty name. Both parts
    // are views into the caller's text, which must outlive them.
    return {path.substr(0, last + 1), path.substr(last + 1)};
}

bool isEntryName(TextView name) {
    return !name.empty() && name != u"." && name != u"..";
}

bool isPlainName(TextView name, TextView separators) {
    if (!isEntryName(name)) {
        return false;
    }
    // One pass with the one or two separators a file system has: a run asks this of every
    // name, and find_first_of looks each unit up in the set by a call of its own.
    if (separators.size() <= 2) {
        const char16_t first = separators.empty() ? u'\0' : separators[0];
        const char16_t second = separators.size() < 2 ? first : separators[1];
        for (const char16_t unit : name) {
            if (unit == u'\0' || unit == first || unit == second) {
                return false;
            }
        }
        return true;
    }
    return name.find_first_of(separators) == TextView::npos && name.find(u'\0') == TextView::npos;
}

TextView nameInFolder(TextView entry, TextView folder, TextView separators) {
    if (!entry.starts_with(folder)) {
        throw Failure(texts::kBadFileName);
    }
    const TextView name = entry.substr(folder.size());
    if (!isPlainName(name, separators)) {
        throw Failure(texts::kBadFileName);
    }
    return name;
}

bool isDeviceName(TextView name) {
    // The stem ends at the first dot, so "nul.tar.gz" gives "nul"; without a dot it is the whole
    // name. Blanks before the dot go too: "con .txt" is still CON.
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
    // The length test comes first so that index 3 exists below; it also lets "COM10" through as an
    // ordinary name.
    if (upperStem.size() != 4 ||
        !(upperStem.starts_with(u"COM") || upperStem.starts_with(u"LPT"))) {
        return false;
    }
    // Windows reads the Latin-1 superscripts 1, 2 and 3 as digits of a port number too.
    const char16_t digit = upperStem[3];
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
           digit == u'\u00B3';
}

bool isLiteralWindowsName(TextView name) {
    if (!isEntryName(name)) {
        return false;
    }
    for (char16_t unit : name) {
        if (unit < 0x20 || TextView(u"\\/:*?\"<>|").find(unit) != TextView::npos) {
            return false;
        }
    }
    return true;
}

bool isStorableWindowsName(TextView name) {
    if (name.size() > kMaxWindowsNameUnits || !isLiteralWindowsName(name)) {
        return false;
    }
    if (name.back() == u' ' || name.back() == u'.') {
        return false;
    }
    return !isDeviceName(name);
}

}  // namespace tarvane
