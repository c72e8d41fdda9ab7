// The Linux file layer: the program's one folder listing over opendir/readdir. Names cross the
// kernel boundary as bytes and come back as the same bytes; no toolkit is seen from here.
#pragma once

#include <dirent.h>

#include <string>

#include "platform/Files.h"

namespace tarvane::posix {

// Owns one open directory stream.
class Directory {
  public:
    Directory() = default;
    explicit Directory(DIR* stream) noexcept : m_stream(stream) {}
    ~Directory() { close(); }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    Directory(Directory&& other) noexcept : m_stream(other.m_stream) { other.m_stream = nullptr; }
    Directory& operator=(Directory&& other) noexcept;

    DIR* get() const noexcept { return m_stream; }
    explicit operator bool() const noexcept { return m_stream != nullptr; }
    void close() noexcept;

  private:
    DIR* m_stream = nullptr;
};

class Files final : public tarvane::Files {
  public:
    Files() = default;
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    char16_t separator() const override { return u'/'; }

    // The listing reads the folder one entry at a time as it is asked, in the kernel's order;
    // it is a cursor into the folder, not a copy of it.
    Text startListing(TextView folder, unsigned selection) override;
    Text nextName() override;
    void endListing() override;
    std::optional<FolderIdentity> listedFolder() const override { return m_listed; }
    std::unique_ptr<tarvane::HeldFolder> holdFolder(TextView folder,
                                                    const FolderIdentity& identity) override;

  private:
    Text advance();
    bool admits(const dirent& entry) const;
    bool isFolder(const dirent& entry) const;

    Directory m_directory;  // open exactly while the listing has names left to yield
    std::optional<FolderIdentity> m_listed;
    unsigned m_selection = 0;
};

}  // namespace tarvane::posix
