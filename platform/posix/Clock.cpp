// Each reading takes the time afresh: the date and the time are two readings, as on Windows.
// Depends on the C library only.
#include "platform/posix/Clock.h"

#include <langinfo.h>
#include <wchar.h>

#include <string>
#include <string_view>

#include "base/Failure.h"
#include "platform/posix/LocaleText.h"

namespace tarvane::posix {

namespace {

// "C", "POSIX" and the C locale with a character set ("C.UTF-8", "C.utf8"): the locales that
// carry no regional formats of their own.
bool isCLocale(std::string_view name) {
    return name == "C" || name == "POSIX" || name.starts_with("C.");
}

locale_t openLocale(const char* name) {
    locale_t locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name, nullptr);
    if (locale == nullptr) {
        locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", nullptr);
    }
    if (locale == nullptr) {
        throw Failure(texts::kOutOfMemory);
    }
    return locale;
}

}  // namespace

Clock::Clock(const char* locale, Now now) : m_locale(openLocale(locale)), m_now(now) {
    const bool plain = isCLocale(nl_langinfo_l(NL_LOCALE_NAME(LC_TIME), m_locale));
    m_dateFormat = plain ? L"%Y/%m/%d" : L"%x";
    m_timeFormat = plain ? L"%H:%M:%S" : L"%X";
}

Clock::~Clock() {
    freelocale(m_locale);
}

Text Clock::shortDate() {
    return now(m_dateFormat);
}

Text Clock::longTime() {
    return now(m_timeFormat);
}

Text Clock::now(const wchar_t* format) {
    const time_t seconds = m_now != nullptr ? m_now() : time(nullptr);
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    // Wide characters, whatever the locale's character set: a GB18030 locale's bytes are no
    // UTF-8. wcsftime gives 0 both for an empty text and for one that does not fit; a format of
    // the locale's is never empty, so 0 asks for more room.
    std::wstring buffer(64, L'\0');
    for (;;) {
        const std::size_t written =
            wcsftime_l(buffer.data(), buffer.size(), format, &local, m_locale);
        if (written > 0) {
            buffer.resize(written);
            break;
        }
        if (buffer.size() >= 4096) {
            return Text();
        }
        buffer.resize(buffer.size() * 2);
    }
    return textFromWide(buffer);
}

}  // namespace tarvane::posix
