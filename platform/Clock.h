// What the clock of the window needs of the system: today's date and the time of day, read
// separately, as text in the user's own regional formats. Toolkit-neutral: no system header here.
#pragma once

#include "base/Text.h"

namespace tarvane {

class Clock {
  public:
    virtual ~Clock() = default;

    // Each call is a reading of its own: the date alone in the user's short date format.
    virtual Text shortDate() = 0;
    // The time of day alone in the user's long time format (hours, minutes and seconds).
    virtual Text longTime() = 0;
};

}  // namespace tarvane
