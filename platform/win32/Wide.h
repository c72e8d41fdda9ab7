// Text at the Win32 boundary: the program's UTF-16 text as wchar_t strings (the same width on
// Windows) and the system's own message for an error code. Depends on <windows.h> only.
#pragma once

#include <windows.h>

#include <string>

#include "base/Failure.h"
#include "base/Text.h"

namespace tarvane::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the W calls take UTF-16 code units");

inline std::wstring wide(TextView text) {
    return std::wstring(text.begin(), text.end());
}

// For a text that names a path: a NUL inside it would make the system read a shorter, other
// path than the one given, so such a text is refused instead.
inline std::wstring widePath(TextView text) {
    if (text.find(u'\0') != TextView::npos) {
        throw Failure(texts::kBadFileName);
    }
    return wide(text);
}

inline Text textOf(const wchar_t* units, std::size_t count) {
    return Text(units, units + count);
}

inline Text textOf(const wchar_t* units) {
    return textOf(units, std::wcslen(units));
}

// The system's own description of `error`, without the line break it ends with; where the system
// has none, texts::kSystemErrorPrefix and the number. The one way this backend words a system
// failure.
inline Text systemMessage(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    Text message;
    if (buffer != nullptr) {
        message = textOf(buffer, length);
        LocalFree(buffer);
    }
    while (!message.empty() &&
           (message.back() == u'\r' || message.back() == u'\n' || message.back() == u' ')) {
        message.pop_back();
    }
    if (message.empty()) {
        message = Text(texts::kSystemErrorPrefix) + decimal(static_cast<long long>(error));
    }
    return message;
}

[[noreturn]] inline void throwSystemFailure(DWORD error) {
    throw Failure(systemMessage(error));
}

}  // namespace tarvane::win32
