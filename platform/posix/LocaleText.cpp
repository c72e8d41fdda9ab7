// The locale's text as the program's: wide characters by their code points, bytes through iconv
// from the locale's character set to UTF-8.
#include "platform/posix/LocaleText.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace tarvane::posix {

namespace {

// The match is exact and case-sensitive; a spelling not listed here goes through iconv instead.
bool readsAsUtf8(std::string_view codeset) {
    return codeset == "UTF-8" || codeset == "utf8" || codeset == "ANSI_X3.4-1968" ||
           codeset == "ASCII";
}

class Converter {
  public:
    explicit Converter(const char* from) : m_handle(iconv_open("UTF-8", from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(m_handle);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as -1, not null, so the destructor must test this before closing.
    bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // The bytes in UTF-8; false when some of them are no text of the set.
    bool convert(std::string_view bytes, std::string& utf8) {
        utf8.assign(bytes.size() * 2 + 16, '\0');
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        std::size_t written = 0;
        for (;;) {
            // Recomputed on each pass because the resize below may move the buffer; `in` and
            // `inLeft` keep iconv's progress, so conversion resumes where it stopped.
            char* out = utf8.data() + written;
            std::size_t outLeft = utf8.size() - written;
            const std::size_t result = iconv(m_handle, &in, &inLeft, &out, &outLeft);
            written = utf8.size() - outLeft;
            if (result != static_cast<std::size_t>(-1)) {
                break;
            }
            // E2BIG only means the output is full. Other errors, such as an invalid or cut-off
            // sequence, end the conversion and leave partial output in `utf8`.
            if (errno != E2BIG) {
                return false;
            }
            utf8.resize(utf8.size() * 2);
        }
        utf8.resize(written);
        return true;
    }

  private:
    iconv_t m_handle;
};

}  // namespace

Text textFromWide(std::wstring_view wide) {
    Text text;
    text.reserve(wide.size());
    for (const wchar_t unit : wide) {
        auto point = static_cast<char32_t>(unit);
        // A negative wchar_t becomes a huge char32_t in the cast, so the upper bound catches it
        // too.
        if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            point = 0xFFFD;
        }
        if (point >= 0x10000) {
            // U+1F600 leaves 0xF600: the high ten bits, 0x3D, give 0xD83D and the low ten, 0x200,
            // give 0xDE00.
            point -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (point >> 10));
            text += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
        } else {
            text += static_cast<char16_t>(point);
        }
    }
    return text;
}

Text textFromLocale(std::string_view bytes, const char* codeset) {
    if (codeset == nullptr || readsAsUtf8(codeset)) {
        return textFromUtf8(bytes);
    }
    Converter converter(codeset);
    std::string utf8;
    // On failure the original bytes are read, not the partly filled `utf8`.
    if (!converter.valid() || !converter.convert(bytes, utf8)) {
        return textFromUtf8(bytes);
    }
    return textFromUtf8(utf8);
}

}  // namespace tarvane::posix
