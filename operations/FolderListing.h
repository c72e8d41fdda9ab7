// The program's one folder-listing cursor. It counts the starts, so a search that let events run
// can tell that another search has taken the cursor over in the meantime.
#pragma once

#include <cstdint>

#include "platform/Files.h"

namespace tarvane {

class FolderListing {
  public:
    explicit FolderListing(Files& files) : m_files(files) {}
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    Text start(TextView folder, unsigned selection) {
        ++m_starts;
        return m_files.startListing(folder, selection);
    }
    Text next() { return m_files.nextName(); }
    char16_t separator() const { return m_files.separator(); }
    void end() { m_files.endListing(); }
    std::optional<FolderIdentity> listedFolder() const { return m_files.listedFolder(); }
    // Changes with every start, whether the start succeeds or fails.
    std::uint64_t starts() const { return m_starts; }

  private:
    Files& m_files;
    std::uint64_t m_starts = 0;
};

}  // namespace tarvane
