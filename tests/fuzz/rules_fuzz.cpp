// Fuzz target: the in-place and name rules against a reading of them written here on its own.
// Every pair that checkInPlace accepts keeps the rename in the old path's folder, with an old
// path of plain parts and a new name that is an entry name; on Windows a name that passes
// isStorableWindowsName is stored as written.
#include <cstddef>
#include <cstdint>

#include "base/Failure.h"
#include "base/InPlace.h"
#include "tests/fuzz/Check.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

using tarvane::Text;
using tarvane::TextView;

struct System {
    bool windows;
    TextView separators() const {
        return windows ? tarvane::kWindowsSeparators : tarvane::kPosixSeparators;
    }
    bool separates(char16_t unit) const { return unit == u'/' || (windows && unit == u'\\'); }
};

// Where the last part of a path begins: behind its last separator, or 0.
std::size_t nameStart(TextView path, System system) {
    std::size_t at = path.size();
    while (at > 0 && !system.separates(path[at - 1])) {
        --at;
    }
    return at;
}

bool entryName(TextView name) {
    return name.size() > 0 && name != u"." && name != u"..";
}

bool holdsNul(TextView text) {
    for (char16_t unit : text) {
        if (unit == 0) {
            return true;
        }
    }
    return false;
}

// Past the leading separators, every part between two separators or the end names an entry.
bool plainPath(TextView path, System system) {
    std::size_t at = 0;
    while (at < path.size() && system.separates(path[at])) {
        ++at;
    }
    if (at == path.size()) {
        return false;
    }
    std::size_t partStart = at;
    for (; at <= path.size(); ++at) {
        if (at == path.size() || system.separates(path[at])) {
            if (!entryName(path.substr(partStart, at - partStart))) {
                return false;
            }
            partStart = at + 1;
        }
    }
    return true;
}

char16_t asciiUpper(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
}

// The stem (the part before the first "."), blanks at its end dropped, is CON, PRN, AUX, NUL,
// or COM or LPT and one digit 1-9 or a superscript 1, 2 or 3, in any case.
bool deviceName(TextView name) {
    std::size_t end = 0;
    while (end < name.size() && name[end] != u'.') {
        ++end;
    }
    while (end > 0 && name[end - 1] == u' ') {
        --end;
    }
    Text stem;
    for (std::size_t i = 0; i < end; ++i) {
        stem += asciiUpper(name[i]);
    }
    if (stem == u"CON" || stem == u"PRN" || stem == u"AUX" || stem == u"NUL") {
        return true;
    }
    if (stem.size() != 4 || (stem.substr(0, 3) != u"COM" && stem.substr(0, 3) != u"LPT")) {
        return false;
    }
    const char16_t digit = stem[3];
    return (digit >= u'1' && digit <= u'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

bool storableWindowsName(TextView name) {
    if (!entryName(name) || name.size() > 255 || deviceName(name)) {
        return false;
    }
    for (char16_t unit : name) {
        if (unit < 32 || unit == u'\\' || unit == u'/' || unit == u':' || unit == u'*' ||
            unit == u'?' || unit == u'"' || unit == u'<' || unit == u'>' || unit == u'|') {
            return false;
        }
    }
    return name.back() != u'.' && name.back() != u' ';
}

bool inPlace(TextView from, TextView to, System system) {
    const std::size_t oldName = nameStart(from, system);
    const std::size_t newName = nameStart(to, system);
    return !holdsNul(from) && !holdsNul(to) && plainPath(from, system) &&
           from.substr(0, oldName) == to.substr(0, newName) && entryName(from.substr(oldName)) &&
           entryName(to.substr(newName));
}

void checkSplit(TextView path, System system) {
    const tarvane::PathParts parts = tarvane::splitPath(path, system.separators());
    FUZZ_CHECK(Text(parts.folder) + Text(parts.name) == path);
    FUZZ_CHECK(parts.folder.size() == nameStart(path, system));
}

void checkName(TextView name) {
    FUZZ_CHECK(tarvane::isEntryName(name) == entryName(name));
    FUZZ_CHECK(tarvane::isDeviceName(name) == deviceName(name));
    const bool storable = tarvane::isStorableWindowsName(name);
    FUZZ_CHECK(storable == storableWindowsName(name));
    if (storable) {
        FUZZ_CHECK(name.back() != u'.' && name.back() != u' ');
        FUZZ_CHECK(!deviceName(name));
        for (char16_t unit : name) {
            FUZZ_CHECK(unit >= 32 && TextView(u"\\/:*?\"<>|").find(unit) == TextView::npos);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvane::fuzz::FuzzInput input(data, size);
    const std::uint8_t flags = input.byte();
    const System system{(flags & 1) != 0};
    const Text from = input.text();
    // Half the pairs are built as the add-extension run builds them.
    const Text to = (flags & 2) != 0 ? from + u'.' + input.text() : input.text();

    checkSplit(from, system);
    checkSplit(to, system);
    FUZZ_CHECK(tarvane::isPlainPath(from, system.separators()) == plainPath(from, system));
    FUZZ_CHECK(tarvane::isPlainPath(to, system.separators()) == plainPath(to, system));
    checkName(from.substr(nameStart(from, system)));
    checkName(to.substr(nameStart(to, system)));
    checkName(from);

    bool accepted = true;
    TextView newName;
    try {
        newName = tarvane::checkInPlace(from, to, system.separators());
    } catch (const tarvane::Failure&) {
        accepted = false;
    }
    FUZZ_CHECK(accepted == inPlace(from, to, system));
    if (accepted) {
        // The new path is the old path's folder followed by the returned name, and nothing
        // in either path can take the system anywhere else.
        const std::size_t folderEnd = nameStart(from, system);
        FUZZ_CHECK(Text(from.substr(0, folderEnd)) + Text(newName) == to);
        FUZZ_CHECK(entryName(newName) && nameStart(newName, system) == 0);
        FUZZ_CHECK(plainPath(from, system) && plainPath(to, system));
        FUZZ_CHECK(!holdsNul(from) && !holdsNul(to));
    }
    return 0;
}
