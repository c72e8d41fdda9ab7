// What the self-timing Wine benchmarks share: the performance counter in seconds, the median of
// a few timed runs (a floor's and the program's taken in turns), the sizes to measure, and a drain
// of the message queue between runs. Depends on <windows.h> only.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tarvane::bench {

inline double nowSeconds() {
    static const double frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return static_cast<double>(value.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / frequency;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of `runs` timed calls of `body`, which is told the number of its run.
inline double medianSeconds(int runs, const std::function<void(int)>& body) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double start = nowSeconds();
        body(run);
        times.push_back(nowSeconds() - start);
    }
    return median(std::move(times));
}

// The sizes given on the command line, or the usual three.
inline std::vector<int> sizesFrom(int argc, char** argv) {
    if (argc <= 1) {
        return {1000, 10000, 32767};
    }
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::atoi(argv[i]));
    }
    return sizes;
}

// The one check for pending events per entry that the floors pay: at most one message handled.
inline void peekOnce() {
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Handles what is waiting, so that one run's paint and timer messages do not land in the next.
inline void drainMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            continue;  // left behind by a window of an earlier run
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The medians of `runs` timed calls each of `floor` and `program`, taken in turns, so that a change
// in the machine's load during the runs weighs on both alike. Each body is told its run's number.
struct Medians {
    double floor, program;
};
inline Medians alternatingMedianSeconds(int runs, const std::function<void(int)>& floor,
                                        const std::function<void(int)>& program) {
    const auto timed = [](const std::function<void(int)>& body, int run,
                          std::vector<double>& times) {
        const double start = nowSeconds();
        body(run);
        times.push_back(nowSeconds() - start);
        drainMessages();  // what one run left for the window does not land in the other's time
    };
    std::vector<double> floorTimes, programTimes;
    for (int run = 0; run < runs; ++run) {
        timed(floor, run, floorTimes);
        timed(program, run, programTimes);
    }
    return {median(std::move(floorTimes)), median(std::move(programTimes))};
}

}  // namespace tarvane::bench
