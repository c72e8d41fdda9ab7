// The clock on Linux: the local date and time in the user's LC_TIME locale, the date as strftime's
// "%x" and the time as "%X" (which shows the seconds). Depends on the C library only, no toolkit.
#pragma once

#include <locale.h>
#include <time.h>

#include "platform/Clock.h"

namespace tarvane::posix {

class Clock final : public tarvane::Clock {
  public:
    // Where the time comes from: the system's clock unless a test gives its own.
    using Now = time_t (*)();

    // Takes LC_TIME from the environment as setlocale(LC_TIME, "") would, without changing the
    // process's own locale; an unknown locale falls back to "C". `locale` names another one as
    // setlocale takes it. The texts are the locale's characters whatever its character set.
    explicit Clock(const char* locale = "", Now now = nullptr);
    ~Clock() override;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    Text shortDate() override;
    Text longTime() override;

  private:
    Text now(const wchar_t* format);

    locale_t m_locale;
    Now m_now;
    // The C locale's own "%x" is the US order with a two-digit year, which nobody chose: there
    // the clock writes the year first, in full, as the window's design text does.
    const wchar_t* m_dateFormat;
    const wchar_t* m_timeFormat;
};

}  // namespace tarvane::posix
