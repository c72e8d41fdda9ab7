// What the self-timing Wine benchmarks share: the performance counter in seconds, the median of
// a few timed runs (a floor's and the program's taken in turns), the sizes to measure, a drain
// of the message queue between runs, and a watch on what a status label and a list painted.
// Depends on <windows.h> and the Win32 backend's clock only.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/LongestStill.h"
#include "platform/win32/HandOver.h"

namespace tarvane::bench {

// Seconds of the performance counter, the clock the program's own showings are timed by.
inline double nowSeconds() {
    return win32::milliseconds() / 1000.0;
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

// A state folder for a window that makes no add-extension run: the temporary folder's, never
// made.
inline std::wstring unusedStateFolder() {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    return std::wstring(base) + L"tarvane-bench-unused-state-" +
           std::to_wstring(GetCurrentProcessId());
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

// What a status label and a list painted while a run went on: each WM_PAINT of either that showed
// a new text or a new number of entries. Subclasses both windows for its lifetime; one watch at a
// time. Its window procedure costs the program no call to the server (a window property would
// cost one at every message of the list).
class PaintWatch {
  public:
    PaintWatch(HWND label, HWND list) : m_label(label), m_list(list) {
        s_watch = this;
        m_labelProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(m_label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&proc)));
        m_listProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(m_list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&proc)));
    }
    ~PaintWatch() {
        SetWindowLongPtrW(m_label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_labelProc));
        SetWindowLongPtrW(m_list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_listProc));
        s_watch = nullptr;
    }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    void start() {
        m_changes.clear();
        m_text = text();
        m_count = SendMessageW(m_list, LB_GETCOUNT, 0, 0);
        m_start = nowSeconds();
        m_watching = true;
    }
    void stop() {
        m_end = nowSeconds() - m_start;
        m_watching = false;
    }
    double rate() const { return static_cast<double>(m_changes.size()) / m_end; }
    // The longest time neither painted anything new.
    double longestStill() const { return bench::longestStill(m_changes, m_end); }

  private:
    static inline PaintWatch* s_watch = nullptr;

    std::wstring text() const {
        wchar_t buffer[512] = {};
        const int length = GetWindowTextW(m_label, buffer, 512);
        return std::wstring(buffer, static_cast<std::size_t>(std::max(length, 0)));
    }
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        PaintWatch* self = s_watch;
        const LRESULT result =
            CallWindowProcW(hwnd == self->m_label ? self->m_labelProc : self->m_listProc, hwnd,
                            message, wParam, lParam);
        if (message == WM_PAINT && self->m_watching) {
            std::wstring now = self->text();
            const LRESULT count = SendMessageW(self->m_list, LB_GETCOUNT, 0, 0);
            if (now != self->m_text || count != self->m_count) {
                self->m_text = std::move(now);
                self->m_count = count;
                self->m_changes.push_back(nowSeconds() - self->m_start);
            }
        }
        return result;
    }

    HWND m_label, m_list;
    WNDPROC m_labelProc = nullptr, m_listProc = nullptr;
    bool m_watching = false;
    std::wstring m_text;
    LRESULT m_count = 0;
    double m_start = 0, m_end = 0;
    std::vector<double> m_changes;
};

}  // namespace tarvane::bench
