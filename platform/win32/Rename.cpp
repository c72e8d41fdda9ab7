// The Windows file rename over MoveFileExW, with the name rules of Windows checked first so
// that the program behaves the same on Windows and under Wine.
#include "platform/win32/Rename.h"

#include <windows.h>

#include <array>
#include <string>

#include "platform/Failure.h"

namespace tarvane::win32 {

namespace {

constexpr std::size_t kMaxNameUnits = 255;

// The system's own message for an error code, without the line break it ends with; the fixed
// description where the system has none.
[[noreturn]] void throwSystemFailure(DWORD error) {
    std::array<wchar_t, 512> buffer{};
    DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                         0, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
    while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                          buffer[length - 1] == L' ')) {
        --length;
    }
    if (length == 0) {
        throw Failure(kBadFileName);
    }
    throw Failure(Text(reinterpret_cast<const char16_t*>(buffer.data()), length));
}

// A path split at its last separator (either slash: Windows reads both); the folder part keeps
// that separator.
struct PathParts {
    TextView folder;
    TextView name;
};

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

char16_t upper(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9: Windows opens the device for such a name, whatever
// extension follows, so a file can never be given one.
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
    return upperStem.size() == 4 &&
           (upperStem.starts_with(u"COM") || upperStem.starts_with(u"LPT")) &&
           upperStem[3] >= u'1' && upperStem[3] <= u'9';
}

// A name Windows stores exactly as written. A trailing blank or "." would be dropped by the
// path rules, so the file would end under another name than the one asked for.
bool isStorableName(TextView name) {
    if (!isEntryName(name) || name.size() > kMaxNameUnits) {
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

std::wstring wide(TextView text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

void renameInPlace(TextView from, TextView to) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "the W calls take UTF-16 code units");
    // A NUL would end the path early for the system, which would then name another entry.
    if (from.find(u'\0') != TextView::npos || to.find(u'\0') != TextView::npos) {
        throw Failure(kBadFileName);
    }
    // Compared as text, not resolved: Windows and Wine resolve ".." by text, so a typed
    // extension such as "bak\..\..\x" must not be allowed to reach another folder.
    const PathParts oldParts = splitPath(from);
    const PathParts newParts = splitPath(to);
    if (oldParts.folder != newParts.folder || !isEntryName(oldParts.name) ||
        !isStorableName(newParts.name)) {
        throw Failure(kBadFileName);
    }
    if (!::MoveFileExW(wide(from).c_str(), wide(to).c_str(), 0)) {
        throwSystemFailure(::GetLastError());
    }
}

}  // namespace tarvane::win32
