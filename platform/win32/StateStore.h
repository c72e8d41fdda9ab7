// The state folder on Windows: %LOCALAPPDATA%\Tarvane\, its files written with WriteFile, mapped
// with a file mapping, flushed with FlushViewOfFile and FlushFileBuffers and locked with
// LockFileEx. Sees <windows.h>; no window.
#pragma once

#include <optional>
#include <string>

#include "platform/StateStore.h"

namespace tarvane::win32 {

// The program's state folder of this user, ending in "\": "Tarvane\" under %LOCALAPPDATA%.
// Throws Failure when the variable is not set.
std::wstring userStateFolder();

class StateStore final : public tarvane::StateStore {
  public:
    // The user's state folder, found when it is first needed.
    StateStore() = default;
    // Another folder ("\" is added when missing), for tests and benchmarks.
    explicit StateStore(std::wstring folder);
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    std::vector<StateFileInfo> list() override;
    std::unique_ptr<tarvane::StateFile> create(TextView name) override;
    std::unique_ptr<tarvane::StateFile> open(TextView name) override;
    void remove(TextView name) override;
    // GetTickCount64.
    std::uint64_t milliseconds() override;

  private:
    const std::wstring& folder();
    std::wstring pathOf(TextView name);

    std::optional<std::wstring> m_folder;
};

}  // namespace tarvane::win32
