// What the web links need of the system shell: ask it to open an address with a verb, the way
// ShellExecuteA does on Windows. Toolkit-neutral: no system header here.
#pragma once

#include <cstdint>

#include "base/Text.h"

namespace tarvane {

// The show command of an open request: SW_SHOW.
inline constexpr int kShow = 5;

class Shell {
  public:
    virtual ~Shell() = default;

    // Hands the request to the shell and returns without waiting for what it starts; what the
    // shell answers is not reported. Throws Failure only when the shell itself cannot be reached
    // (on Windows: shell32.dll or its entry point cannot be loaded).
    virtual void open(std::intptr_t owner, TextView verb, TextView address, TextView parameters,
                      TextView directory, int show) = 0;
};

}  // namespace tarvane
