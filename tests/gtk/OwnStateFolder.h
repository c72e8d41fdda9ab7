// A state folder of the test's own for as long as it lives (XDG_STATE_HOME set, then put back),
// so that no run of an earlier test in the same process is offered for undo.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/posix/TempFolder.h"

namespace tarvane::gtk::testing {

class OwnStateFolder {
  public:
    OwnStateFolder() {
        if (const char* previous = std::getenv("XDG_STATE_HOME")) {
            m_previous = previous;
        }
        ::setenv("XDG_STATE_HOME", m_folder.path().c_str(), 1);
    }
    ~OwnStateFolder() {
        if (m_previous) {
            ::setenv("XDG_STATE_HOME", m_previous->c_str(), 1);
        } else {
            ::unsetenv("XDG_STATE_HOME");
        }
    }
    OwnStateFolder(const OwnStateFolder&) = delete;
    OwnStateFolder& operator=(const OwnStateFolder&) = delete;

  private:
    posix::TempFolder m_folder;
    std::optional<std::string> m_previous;
};

}  // namespace tarvane::gtk::testing
