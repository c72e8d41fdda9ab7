// Each reading takes the time afresh: the date and the time are two readings, as on Windows.
#include "platform/gtk/Clock.h"

#include <time.h>

#include <string>

#include "base/Failure.h"

namespace tarvane::gtk {

Clock::Clock() : m_locale(newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", nullptr)) {
    if (m_locale == nullptr) {
        m_locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", nullptr);
    }
    if (m_locale == nullptr) {
        throw Failure(kOutOfMemory);
    }
}

Clock::~Clock() {
    freelocale(m_locale);
}

Text Clock::shortDate() {
    return now("%x");
}

Text Clock::longTime() {
    return now("%X");
}

Text Clock::now(const char* format) {
    const time_t seconds = time(nullptr);
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr) {
        throw Failure(kInvalidCallOrArgument);
    }
    // strftime gives 0 both for an empty text and for one that does not fit; a format of the
    // locale's is never empty, so 0 asks for more room.
    std::string buffer(64, '\0');
    for (;;) {
        const std::size_t written =
            strftime_l(buffer.data(), buffer.size(), format, &local, m_locale);
        if (written > 0) {
            buffer.resize(written);
            break;
        }
        if (buffer.size() >= 4096) {
            return Text();
        }
        buffer.resize(buffer.size() * 2);
    }
    // The locale's own character set: UTF-8 on any current system, ASCII in "C"; the exact
    // round trip keeps any other byte as it is.
    return textFromUtf8(buffer);
}

}  // namespace tarvane::gtk
