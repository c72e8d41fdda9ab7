// What a text is shown as in a GTK widget, which holds UTF-8 without NULs. Depends on base only.
#pragma once

#include <string>

#include "base/Text.h"

namespace tarvane::gtk {

// The text as UTF-8, with whatever cannot be shown (the stand-ins for bytes that are not UTF-8,
// other lone surrogates, NULs) as U+FFFD.
std::string displayText(TextView text);

}  // namespace tarvane::gtk
