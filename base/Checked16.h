// Checked arithmetic on the signed 16-bit counts and indices of the result list: every result
// outside -32768..32767 is an overflow failure instead of a wrapped value.
#pragma once

#include <cstdint>
#include <limits>

#include "base/Failure.h"

namespace tarvane {

using Int16 = std::int16_t;

inline Int16 toInt16(long long value) {
    if (value < std::numeric_limits<Int16>::min() || value > std::numeric_limits<Int16>::max()) {
        throw Failure(texts::kOverflow);
    }
    return static_cast<Int16>(value);
}

inline Int16 add16(Int16 a, Int16 b) {
    return toInt16(static_cast<long long>(a) + b);
}
inline Int16 sub16(Int16 a, Int16 b) {
    return toInt16(static_cast<long long>(a) - b);
}

}  // namespace tarvane
