// The longest time a watched line stood still: from the start to its first change, between two
// changes, or from its last change to the end. Pure arithmetic, for every toolkit's benchmark.
#pragma once

#include <algorithm>
#include <vector>

namespace tarvane::bench {

// `changes`: the seconds from the start at which something new was shown, in order; `end`: the
// seconds from the start at which the watch stopped.
inline double longestStill(const std::vector<double>& changes, double end) {
    double longest = 0, from = 0;
    for (double at : changes) {
        longest = std::max(longest, at - from);
        from = at;
    }
    return std::max(longest, end - from);
}

}  // namespace tarvane::bench
