// The in-memory file system: folders of named files with attribute flags and contents, the one
// listing cursor over them, a rename that never overwrites, and failure switches for each call.
// Depends on no operating system.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/model/FailureSwitch.h"

namespace tarvane::model {

// What the model's "operating system" says when a rename fails, worded as Windows words it.
inline constexpr char16_t kFileNotFound[] = u"系统找不到指定的文件。";
inline constexpr char16_t kFileExists[] = u"当文件已存在时，无法创建该文件。";
inline constexpr char16_t kFileInUse[] = u"另一个程序正在使用此文件，进程无法访问。";

struct File {
    Text name;
    unsigned attributes = 0;
    std::string contents = {};
    bool inUse = false;  // held open by another program: it cannot be renamed
};

struct Rename {
    Text from, to;
    bool operator==(const Rename&) const = default;
};

class Files final : public tarvane::Files {
  public:
    // `separator` "\" models Windows (both slashes separate, Windows' name rule), "/" models
    // Linux (only "/" separates; a name may hold "\").
    explicit Files(FailureSwitch& failures, char16_t separator = u'\\')
        : m_failures(failures), m_separator(separator) {}
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    char16_t separator() const override { return m_separator; }

    // A folder as the listing receives its text (ending in the separator); its entries in
    // listing order.
    void addFolder(Text folderText, std::vector<File> entries);

    Text startListing(TextView folder, unsigned selection) override;
    Text nextName() override;
    void endListing() override;

    // In place only: `to` must name an entry of the folder of `from`. Fails (Failure) and changes
    // nothing when `from` names no file, when a file or folder named `to` exists (exact
    // comparison), when the file is in use, or when the new name is one the modelled system
    // refuses (Windows: isStorableWindowsName). The file keeps its place in the folder, its flags
    // and its contents.
    void rename(TextView from, TextView to) override;

    bool listingOpen() const { return m_cursor.has_value(); }
    // What a test sees; none of these counts as a call of the program.
    std::vector<Text> names(TextView folder) const;
    const File* file(TextView path) const;
    // The renames that succeeded, in order.
    const std::vector<Rename>& renames() const { return m_renames; }

  private:
    struct Cursor {
        std::vector<File> entries;
        std::size_t next = 0;
        unsigned selection = 0;
    };
    Text advance();
    TextView separators() const;
    bool validName(TextView name) const;

    FailureSwitch& m_failures;
    char16_t m_separator;
    std::map<Text, std::vector<File>, std::less<>> m_folders;
    std::optional<Cursor> m_cursor;
    std::vector<Rename> m_renames;
};

}  // namespace tarvane::model
