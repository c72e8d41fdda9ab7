// Both readings pass no time of their own: each formats the system's local time at its call.
#include "platform/win32/Clock.h"

#include "platform/win32/Wide.h"

namespace tarvane::win32 {

namespace {

// Formats into a buffer that fits every usual format at once; a longer format is measured and
// formatted again, since the text may grow between a measuring call and the formatting one.
template <class Format>
Text formatted(Format format) {
    std::wstring buffer(64, L'\0');
    for (;;) {
        const int written = format(buffer.data(), static_cast<int>(buffer.size()));
        if (written > 0) {
            return Text(reinterpret_cast<const char16_t*>(buffer.data()),
                        static_cast<std::size_t>(written - 1));  // without the terminator
        }
        const DWORD error = GetLastError();
        const int needed = error == ERROR_INSUFFICIENT_BUFFER ? format(nullptr, 0) : 0;
        if (needed <= 0) {
            throwSystemFailure(error);
        }
        buffer.assign(static_cast<std::size_t>(needed) + 16, L'\0');
    }
}

}  // namespace

Text Clock::shortDate() {
    return formatted([](wchar_t* out, int size) {
        return GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, out, size);
    });
}

Text Clock::longTime() {
    return formatted([](wchar_t* out, int size) {
        return GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, out, size);
    });
}

}  // namespace tarvane::win32
