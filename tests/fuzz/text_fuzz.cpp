// Fuzz target: the UTF-8 boundary. Any byte string read as text writes back as the same bytes;
// any text either fails to write (Failure) or writes bytes that read back as that same text, so
// that two texts never name one file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Failure.h"
#include "base/Text.h"
#include "tests/fuzz/Check.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

using tarvane::Text;

bool isSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Every high surrogate of the text is followed by a low one, and every other low surrogate
// stands for a stray byte (U+DC80..U+DCFF).
bool wellFormedReading(const Text& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                return false;
            }
            ++i;
        } else if (isSurrogate(text[i]) && (text[i] < 0xDC80 || text[i] > 0xDCFF)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes as a name the file system gives.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Text read = tarvane::textFromUtf8(bytes);
    FUZZ_CHECK(wellFormedReading(read));
    FUZZ_CHECK(read.size() <= bytes.size());
    try {
        FUZZ_CHECK(tarvane::utf8FromText(read) == bytes);
    } catch (...) {
        FUZZ_CHECK(!"a text read from bytes failed to write back");
    }

    // The same input as a text the program made (typed, or rewritten by the replacement).
    tarvane::fuzz::FuzzInput input(data, size);
    const Text text = input.text();
    std::string written;
    try {
        written = tarvane::utf8FromText(text);
    } catch (const tarvane::Failure&) {
        bool hasSurrogate = false;
        for (char16_t unit : text) {
            hasSurrogate = hasSurrogate || isSurrogate(unit);
        }
        FUZZ_CHECK(hasSurrogate);  // a text of scalar values always has its UTF-8
        return 0;
    } catch (...) {
        FUZZ_CHECK(!"utf8FromText threw something other than Failure");
    }
    FUZZ_CHECK(tarvane::textFromUtf8(written) == text);
    return 0;
}
