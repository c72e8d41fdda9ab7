// The shell on Windows: ShellExecuteA, taken by name from shell32.dll on the first request and
// kept, with the texts in the ANSI code page.
#pragma once

#include "platform/Shell.h"
#include "platform/win32/Handles.h"

namespace tarvane::win32 {

class Shell final : public tarvane::Shell {
  public:
    void open(std::intptr_t owner, TextView verb, TextView address, TextView parameters,
              TextView directory, int show) override;

  private:
    Library m_shell32{"shell32.dll"};
};

}  // namespace tarvane::win32
