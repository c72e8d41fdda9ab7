// The state folder on Linux: $XDG_STATE_HOME/tarvane/ (default ~/.local/state/tarvane/), its
// files written with pwrite, mapped MAP_SHARED, flushed with msync and fsync (the folder too
// when a file is new) and locked with flock. Sees the kernel's calls only; no toolkit.
#pragma once

#include <optional>
#include <string>

#include "platform/StateStore.h"

namespace tarvane::posix {

// The program's state folder of this user, as bytes ending in "/": "tarvane/" under
// $XDG_STATE_HOME when that is an absolute path, else under ~/.local/state ($HOME, or the
// password database's home). Throws Failure when no home can be found.
std::string userStateFolder();

class StateStore final : public tarvane::StateStore {
  public:
    // The user's state folder, found when it is first needed.
    StateStore() = default;
    // Another folder (bytes; "/" is added when missing), for tests and benchmarks.
    explicit StateStore(std::string folder);
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    std::vector<StateFileInfo> list() override;
    // Makes every missing folder on the way with mode 0700, as the state folder's standard asks.
    std::unique_ptr<tarvane::StateFile> create(TextView name) override;
    std::unique_ptr<tarvane::StateFile> open(TextView name) override;
    void remove(TextView name) override;
    // CLOCK_MONOTONIC_COARSE: read without entering the kernel, a few milliseconds fine.
    std::uint64_t milliseconds() override;

  private:
    const std::string& folder();
    std::string pathOf(TextView name);

    std::optional<std::string> m_folder;
};

}  // namespace tarvane::posix
