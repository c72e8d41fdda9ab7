// The clock on Linux: the local date and time formatted in the user's LC_TIME locale, the date
// as strftime's "%x" and the time as "%X" (which shows the seconds). No toolkit is seen here.
#pragma once

#include <locale.h>

#include "platform/Clock.h"

namespace tarvane::gtk {

class Clock final : public tarvane::Clock {
  public:
    // Takes LC_TIME from the environment as setlocale(LC_TIME, "") would, without changing the
    // process's own locale; an unknown locale falls back to "C".
    Clock();
    ~Clock() override;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    Text shortDate() override;
    Text longTime() override;

  private:
    Text now(const char* format);

    locale_t m_locale;
};

}  // namespace tarvane::gtk
