// The in-memory file system: folders of named files with attribute flags, the one listing cursor
// over them, and failure switches for each call. Depends on no operating system.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/Files.h"
#include "platform/model/FailureSwitch.h"

namespace tarvane::model {

struct File {
    Text name;
    unsigned attributes = 0;
};

class Files final : public FileSystem {
public:
    explicit Files(FailureSwitch& failures) : m_failures(failures) {}
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // A folder as the listing receives its text (ending in "\"); its entries in listing order.
    void addFolder(Text folderText, std::vector<File> entries);

    Text startListing(TextView folder, unsigned selection) override;
    Text nextName() override;
    void endListing() override;

    bool listingOpen() const { return m_cursor.has_value(); }

private:
    struct Cursor {
        std::vector<File> entries;
        std::size_t next = 0;
        unsigned selection = 0;
    };
    Text advance();

    FailureSwitch& m_failures;
    std::map<Text, std::vector<File>> m_folders;
    std::optional<Cursor> m_cursor;
};

}  // namespace tarvane::model
