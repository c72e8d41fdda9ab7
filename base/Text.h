// The program's text: UTF-16 code units with an explicit length, NULs allowed. Conversions to
// other encodings happen only at a platform boundary; the exact UTF-8 round trip lives here so
// that every backend that talks UTF-8 (POSIX files, GTK) shares it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvane {

using Text = std::u16string;
using TextView = std::u16string_view;

// Hashes a Text and a TextView alike, so that a set of texts can be asked about a view without
// a copy.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(TextView text) const noexcept { return std::hash<TextView>{}(text); }
};

// Decimal digits of a number, with a minus sign if negative: the form the status texts use.
Text decimal(long long value);

// A byte string as text. Valid UTF-8 decodes as such; every byte that is not part of a valid
// UTF-8 sequence becomes U+DC80 + byte, so that utf8FromText gives the same bytes back.
Text textFromUtf8(std::string_view bytes);

// Text as UTF-8 bytes; U+DC80..U+DCFF standing alone turn back into the byte they stand for.
// Any other lone surrogate cannot be written and throws Failure, and so does a text whose bytes
// would read back as another text (stray bytes that together spell a valid sequence).
std::string utf8FromText(TextView text);

// Text as UTF-8 for showing in a widget that holds UTF-8 without NULs: whatever cannot be shown
// (the stand-ins for stray bytes, other lone surrogates, NULs) becomes U+FFFD. Never throws but
// for memory.
std::string utf8ForDisplay(TextView text);

}  // namespace tarvane
