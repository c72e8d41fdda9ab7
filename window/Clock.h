// The clock of the main window: the tick of Tmr_ShowTime writes the date and the time into
// lbl_Date_Time. Toolkit-neutral: sees the window only through Toolkit.
#pragma once

#include "platform/Clock.h"
#include "platform/Toolkit.h"

namespace tarvane {

// The date in the user's short format, one space, the time in the user's long format: two
// readings, the date first.
Text clockText(Clock& clock);

// The body of Tmr_ShowTime's tick: sets the clock text at every tick, changed or not.
void showClock(Toolkit& toolkit, Clock& clock);

}  // namespace tarvane
