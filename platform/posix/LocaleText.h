// Text that the C library writes in the user's locale, turned into the program's text whatever
// the locale's character set (UTF-8, GB18030, ...). Depends on base and the C library only.
#pragma once

#include <string_view>

#include "base/Text.h"

namespace tarvane::posix {

// Wide characters as the C library gives them on Linux: one UTF-32 code point each, the same in
// every locale. A value that is no scalar value becomes U+FFFD.
Text textFromWide(std::wstring_view wide);

// Bytes in the character set `codeset` names (nl_langinfo(CODESET)). UTF-8 and ASCII are read as
// UTF-8, exactly; any other set is converted by iconv. Bytes the set cannot read, or a set iconv
// does not know, keep the exact UTF-8 reading.
Text textFromLocale(std::string_view bytes, const char* codeset);

}  // namespace tarvane::posix
