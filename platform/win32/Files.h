// The Windows file layer: the program's one folder listing over FindFirstFileW/FindNextFileW.
// Sees no window; paths reach the file system exactly as the program holds them.
#pragma once

#include "platform/Files.h"
#include "platform/win32/Handles.h"

namespace tarvane::win32 {

class Files final : public tarvane::Files {
  public:
    Files() = default;
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    char16_t separator() const override { return u'\\'; }

    // The listing is a cursor into the folder, read one entry at a time as it is asked.
    Text startListing(TextView folder, unsigned selection) override;
    Text nextName() override;
    void endListing() override;
    std::optional<FolderIdentity> listedFolder() const override { return m_listed; }
    std::unique_ptr<tarvane::HeldFolder> holdFolder(TextView folder,
                                                    const FolderIdentity& identity) override;

  private:
    // The first admitted name from `found` onwards, or the empty text (the handle closed).
    Text admittedFrom(WIN32_FIND_DATAW& found);
    bool admits(const WIN32_FIND_DATAW& found) const;
    // The next entry into `found`; false at the end of the listing (the handle closed).
    bool advance(WIN32_FIND_DATAW& found);

    FindHandle m_find;  // open exactly while the listing has names left to yield
    unsigned m_selection = 0;
    std::optional<FolderIdentity> m_listed;
};

}  // namespace tarvane::win32
