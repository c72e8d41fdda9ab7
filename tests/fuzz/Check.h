// The fuzz targets' assertion: a property that does not hold is reported with its place and
// ends the process, which libFuzzer and the regression tests both see as a crash. Standard
// library only.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tarvane::fuzz {

[[noreturn]] inline void checkFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace tarvane::fuzz

#define FUZZ_CHECK(condition)           \
    ((condition) ? static_cast<void>(0) \
                 : ::tarvane::fuzz::checkFailed(#condition, __FILE__, __LINE__))
