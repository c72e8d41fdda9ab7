// The shell on Linux: a web address goes to the user's default handler for its scheme through
// Gio, never through a shell or a command line the program builds.
#pragma once

#include "platform/Shell.h"
#include "platform/gtk/Toolkit.h"

namespace tarvane::gtk {

class Shell final : public tarvane::Shell {
  public:
    // The toolkit gives the display whose launch context the request carries.
    explicit Shell(Toolkit& toolkit) : m_toolkit(toolkit) {}
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // "open" alone is a verb Gio knows; any other opens nothing. Parameters, folder and show
    // command have no counterpart for an address. What the launch answers is not looked at.
    void open(std::intptr_t owner, TextView verb, TextView address, TextView parameters,
              TextView directory, int show) override;

  private:
    Toolkit& m_toolkit;
};

}  // namespace tarvane::gtk
