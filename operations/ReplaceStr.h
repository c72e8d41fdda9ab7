// Do_ReplaceStr behind "开始操作" in replace mode: rewrites the texts of the list entries through a
// fixed table of fifteen steps; a failing step is reported and the run goes on where the table
// says. Sees only WindowOps; touches no file.
#pragma once

#include <array>
#include <exception>

#include "operations/WindowOps.h"

namespace tarvane {

inline constexpr int kRunEnds = 0;

// Where the run goes after one step. A conditional step (1, 6, 13) picks `then` or `otherwise`;
// the others have both the same. `afterFailure` is taken after the failure report.
struct ReplaceStep {
    int then;
    int otherwise;
    int afterFailure;
};

// Indexed by step number; row 0 is unused.
// clang-format off
inline constexpr std::array<ReplaceStep, 16> kReplaceSteps{{
    //       then      otherwise  after a failure
    {kRunEnds, kRunEnds, kRunEnds},
    /*  1 */ {4,        2,        2},         // read both texts; otherwise: either one is empty
    /*  2 */ {3,        3,        3},         // "没有正确输入！"
    /*  3 */ {kRunEnds, kRunEnds, kRunEnds},  // align
    /*  4 */ {5,        5,        5},         // "请稍后..."
    /*  5 */ {6,        6,        6},         // align
    /*  6 */ {7,        14,       7},         // bound = count - 1, index = 0; otherwise: no entry
    /*  7 */ {8,        8,        8},         // working text = entry index
    /*  8 */ {9,        9,        9},         // replace in the working text, texts read afresh
    /*  9 */ {10,       10,       10},        // "请稍后...(index/count)"
    /* 10 */ {11,       11,       11},        // align
    /* 11 */ {12,       12,       12},        // entry index = working text
    /* 12 */ {13,       13,       13},        // process pending events once
    /* 13 */ {7,        14,       14},        // index + 1; otherwise: index > bound
    /* 14 */ {15,       15,       15},        // "操作完成！"
    /* 15 */ {kRunEnds, kRunEnds, kRunEnds},  // align
}};
// clang-format on

// One run with its own index, bound and working text, so that a run started inside step 12
// leaves the outer run's state alone.
class ReplaceStrRun {
  public:
    // `separator` is the file system's: it ends the folder part that step 8 leaves alone.
    ReplaceStrRun(WindowOps& window, char16_t separator)
        : m_window(window), m_separator(separator) {}
    virtual ~ReplaceStrRun() = default;
    ReplaceStrRun(const ReplaceStrRun&) = delete;
    ReplaceStrRun& operator=(const ReplaceStrRun&) = delete;

    // Runs from step 1 to an end of the table, or stops at once when the window is closing.
    // Passes no failure on.
    void run() noexcept;

  protected:
    enum class Outcome { Then, Otherwise, Stop };
    // Performs one step; a failure is thrown. Virtual so that a test can trace the steps and
    // fail one that no window operation can make fail (the overflow of step 13).
    virtual Outcome runStep(int step);

  private:
    void reportFailure(std::exception_ptr failure) noexcept;

    WindowOps& m_window;
    char16_t m_separator;
    Int16 m_index = 0;
    Int16 m_bound = 0;
    Text m_working;
    bool m_workingIsEntry = false;  // step 7 read the working text from entry m_index
};

void runReplaceStr(WindowOps& window, char16_t separator);

}  // namespace tarvane
