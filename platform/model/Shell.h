// A shell for tests: records every open request, lets a test look at the window at the moment of
// the request, and can be made unreachable. Depends on no operating system.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/Failure.h"
#include "platform/Shell.h"

namespace tarvane::model {

struct OpenRequest {
    std::intptr_t owner;
    Text verb, address, parameters, directory;
    int show;
};

class Shell final : public tarvane::Shell {
  public:
    void open(std::intptr_t owner, TextView verb, TextView address, TextView parameters,
              TextView directory, int show) override;

    const std::vector<OpenRequest>& requests() const { return m_requests; }
    // Runs inside each request, after it is recorded.
    std::function<void(const OpenRequest&)> onOpen;
    // Set: every request fails with it, as when the shell cannot be loaded; it is still recorded.
    std::optional<Failure> unreachable;

  private:
    std::vector<OpenRequest> m_requests;
};

}  // namespace tarvane::model
