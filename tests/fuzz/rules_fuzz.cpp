// Fuzz target: the in-place and name rules against a reading of them written here on its own.
// Every entry that nameInFolder accepts is the listed folder's text followed by one plain name,
// which can take the system nowhere else; on Windows a name that passes isStorableWindowsName
// is stored as written.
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

// One part of a path alone: an entry name with no separator and no NUL.
bool plainName(TextView name, System system) {
    for (char16_t unit : name) {
        if (unit == 0 || system.separates(unit)) {
            return false;
        }
    }
    return entryName(name);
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
    const Text folder = input.text();
    // Half the entries are built as the search builds them: the listed folder's text, a name.
    const Text entry = (flags & 2) != 0 ? folder + input.text() : input.text();

    checkSplit(folder, system);
    checkSplit(entry, system);
    checkName(entry.substr(nameStart(entry, system)));
    checkName(entry);
    const TextView rest =
        entry.size() >= folder.size() ? TextView(entry).substr(folder.size()) : TextView();
    FUZZ_CHECK(tarvane::isPlainName(rest, system.separators()) == plainName(rest, system));

    bool accepted = true;
    TextView name;
    try {
        name = tarvane::nameInFolder(entry, folder, system.separators());
    } catch (const tarvane::Failure&) {
        accepted = false;
    }
    const bool inFolder = entry.size() >= folder.size() && entry.substr(0, folder.size()) == folder;
    FUZZ_CHECK(accepted == (inFolder && plainName(rest, system)));
    if (accepted) {
        // The entry is the folder's text followed by the returned name, and the name holds
        // nothing that can take the system anywhere else.
        FUZZ_CHECK(folder + Text(name) == entry);
        FUZZ_CHECK(entryName(name) && nameStart(name, system) == 0 && !holdsNul(name));
    }
    return 0;
}
