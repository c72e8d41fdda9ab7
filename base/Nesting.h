// A count of scopes nested inside one another, such as handlers that run events of their own, and
// the one action owed when the outermost of them ends. Depends on the standard library only.
#pragma once

#include <functional>
#include <utility>

namespace tarvane {

class Nesting {
  public:
    // `outermostEnded` runs each time the outermost scope ends, once the count is back at zero:
    // while it runs, no scope is inside.
    explicit Nesting(std::function<void()> outermostEnded)
        : m_outermostEnded(std::move(outermostEnded)) {}
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

    bool inside() const noexcept { return m_depth > 0; }

    // One scope for its lifetime.
    class Scope {
      public:
        explicit Scope(Nesting& nesting) noexcept : m_nesting(nesting) { ++m_nesting.m_depth; }
        ~Scope() {
            if (--m_nesting.m_depth == 0) {
                m_nesting.m_outermostEnded();
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        Nesting& m_nesting;
    };

  private:
    std::function<void()> m_outermostEnded;
    int m_depth = 0;
};

}  // namespace tarvane
