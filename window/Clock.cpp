// The clock text and the timer tick that shows it.
#include "window/Clock.h"

#include "window/Controls.h"

namespace tarvane {

Text clockText(Clock& clock) {
    // Two statements: the operands of + have no order of their own, and the date is read first.
    Text text = clock.shortDate();
    text += u' ';
    text += clock.longTime();
    return text;
}

void showClock(Toolkit& toolkit, Clock& clock) {
    toolkit.setText(lbl_Date_Time, clockText(clock));
}

}  // namespace tarvane
