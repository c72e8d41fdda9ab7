// Fuzz target: replaceAll and replaceInFileName against a plain scan that compares the find text
// at every position, on a text, a find text and a replacement split from the input. An entry
// whose result would pass the longest path fails instead, and only such an entry.
#include <cstddef>
#include <cstdint>

#include "base/Failure.h"
#include "operations/Replace.h"
#include "tests/fuzz/Check.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

using tarvane::Text;
using tarvane::TextView;

// Left to right: where the find text starts here, the replacement goes out and the scan jumps
// behind it; otherwise the unit is copied.
Text plainReplaceAll(TextView text, TextView find, TextView replacement) {
    Text result;
    std::size_t i = 0;
    while (i < text.size()) {
        bool here = !find.empty() && text.size() - i >= find.size();
        for (std::size_t k = 0; here && k < find.size(); ++k) {
            here = text[i + k] == find[k];
        }
        if (here) {
            result += replacement;
            i += find.size();
        } else {
            result += text[i];
            ++i;
        }
    }
    return result;
}

// The folder part, up to and including the last separator, is copied; the rest is replaced.
Text plainReplaceInFileName(TextView entry, TextView find, TextView replacement,
                            char16_t separator) {
    std::size_t nameStart = entry.size();
    while (nameStart > 0 && entry[nameStart - 1] != separator) {
        --nameStart;
    }
    Text result(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(nameStart));
    return result + plainReplaceAll(entry.substr(nameStart), find, replacement);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvane::fuzz::FuzzInput input(data, size);
    const char16_t separator = (input.byte() & 1) != 0 ? u'/' : u'\\';
    const Text find = input.text();
    const Text replacement = input.text();
    const Text text = input.text();

    FUZZ_CHECK(tarvane::replaceAll(text, find, replacement) ==
               plainReplaceAll(text, find, replacement));
    const Text expected = plainReplaceInFileName(text, find, replacement, separator);
    bool failed = false;
    Text result;
    try {
        result = tarvane::replaceInFileName(text, find, replacement, separator);
    } catch (const tarvane::Failure& failure) {
        failed = true;
        FUZZ_CHECK(failure.description() == tarvane::texts::kPathTooLong);
    }
    FUZZ_CHECK(failed == (expected.size() > tarvane::kMaxEntryUnits));
    FUZZ_CHECK(failed || result == expected);
    // A find text repeated and cut makes the near matches that cost a plain search the most.
    if (!find.empty() && find.size() < 64) {
        Text periodic;
        while (periodic.size() < 512) {
            periodic += find;
        }
        periodic.resize(periodic.size() - 1 - text.size() % find.size());
        FUZZ_CHECK(tarvane::replaceAll(periodic + text, find, replacement) ==
                   plainReplaceAll(periodic + text, find, replacement));
    }
    return 0;
}
