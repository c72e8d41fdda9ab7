// The GTK program's clock is the Linux one of platform/posix: this name stays for the code that
// still spells it so. Adds no code of its own and depends on nothing of GTK.
#pragma once

#include "platform/posix/Clock.h"

namespace tarvane::gtk {

using Clock = posix::Clock;

}  // namespace tarvane::gtk
