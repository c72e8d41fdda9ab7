// The Windows file rename over MoveFileExW, with the name rules of Windows checked first so
// that the program behaves the same on Windows and under Wine.
#include "platform/win32/Rename.h"

#include <windows.h>

#include <array>
#include <string>

#include "platform/Failure.h"
#include "platform/InPlace.h"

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
    if (name.size() > kMaxNameUnits) {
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
    // Windows and Wine resolve ".." by text, so a typed extension such as "bak\..\..\x" must
    // not reach another folder; and Wine accepts names Windows refuses, so the rules are ours.
    if (!isStorableName(checkInPlace(from, to))) {
        throw Failure(kBadFileName);
    }
    if (!::MoveFileExW(wide(from).c_str(), wide(to).c_str(), 0)) {
        throwSystemFailure(::GetLastError());
    }
}

}  // namespace tarvane::win32
