// The clock on Windows: the current local date and time formatted by GetDateFormatW and
// GetTimeFormatW with the user's default short date and long time formats.
#pragma once

#include "platform/Clock.h"

namespace tarvane::win32 {

class Clock final : public tarvane::Clock {
  public:
    Text shortDate() override;
    Text longTime() override;
};

}  // namespace tarvane::win32
