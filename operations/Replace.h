// The text replacement of the replace operation: pure functions over the program's text, exact
// code-unit comparison. Depends on nothing but base/Text.h.
#pragma once

#include "base/Text.h"

namespace tarvane {

// Every occurrence of `find` in `text`, left to right and non-overlapping, becomes
// `replacement`; text inserted from `replacement` is never scanned again. An empty `find`
// replaces nothing; an empty `replacement` removes the occurrences.
Text replaceAll(TextView text, TextView find, TextView replacement);

// The longest entry a replacement may make: the longest path Windows can name.
inline constexpr std::size_t kMaxEntryUnits = 32767;

// replaceAll over the file-name part of an entry (the text after its last `separator`, or the
// whole entry when it holds none); the folder part up to and including it stays as it is.
// Throws Failure (texts::kPathTooLong) for an entry, or a result, longer than kMaxEntryUnits.
Text replaceInFileName(TextView entry, TextView find, TextView replacement, char16_t separator);

}  // namespace tarvane
