// The in-memory file system: folders of named files with attribute flags and contents, the one
// listing cursor over them, held folders whose renames never overwrite, and failure switches
// for each call. Depends on no operating system.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/model/FailureSwitch.h"

namespace tarvane::model {

class HeldFolder;

// What the model's "operating system" says when a rename fails, worded as Windows words it.
inline constexpr char16_t kFileNotFound[] = u"系统找不到指定的文件。";
inline constexpr char16_t kFileExists[] = u"当文件已存在时，无法创建该文件。";
inline constexpr char16_t kFileInUse[] = u"另一个程序正在使用此文件，进程无法访问。";

struct File {
    Text name;
    unsigned attributes = 0;
    std::string contents = {};
    bool inUse = false;  // held open by another program: it cannot be renamed
    // Its identity on the model's one volume; 0 is given the next free one when it is added.
    std::uint64_t id = 0;
    // Its birth time in seconds, 0 unknown: a file added with the id of one removed before and
    // a birth of its own is what Linux makes of a reused inode number.
    std::int64_t birth = 0;
    bool operator==(const File&) const = default;
};

struct Rename {
    Text from, to;  // the folder text the held folder was opened with, then the names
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

    // A new folder, reached by the text a listing receives (ending in the separator); its
    // entries in listing order. A text that named a folder before names the new one now.
    void addFolder(Text folderText, std::vector<File> entries);
    // Another program exchanges the folders the two texts name (each text may name none).
    void exchangeFolders(TextView first, TextView second);
    // Another program removes the folder the text names and makes a new one there with these
    // entries, which the system gives the removed folder's number and a birth time of its own:
    // what ext4 makes of a folder removed and made again. A held folder keeps the old one.
    void remakeFolder(TextView folderText, std::vector<File> entries);

    Text startListing(TextView folder, unsigned selection) override;
    Text nextName() override;
    void endListing() override;
    std::optional<FolderIdentity> listedFolder() const override { return m_listed; }

    // The folder the text names now, held by its identity: its renames reach it wherever texts
    // lead later. Each rename fails (Failure) and changes nothing when the name names no file
    // (a folder is none), when a file or folder of the new name exists (exact comparison),
    // when the file is in use, or when a name breaks the modelled system's rules (a separator,
    // "." or "..", and on Windows isStorableWindowsName for the new name). The file keeps its
    // place in the folder, its flags, its contents and its identity; a witness is told the
    // identity after the checks, and the name changes after that (Op::RenameCommit).
    std::unique_ptr<tarvane::HeldFolder> holdFolder(TextView folder,
                                                    const FolderIdentity& identity) override;

    // Another program at work: renames or removes a file (by path), adds one to a folder (a
    // file with id 0 is a new one), moves a folder to another text.
    void renameFile(TextView path, TextView newName);
    void removeFile(TextView path);
    void addFile(TextView folder, File file);
    void moveFolder(TextView from, TextView to);

    bool listingOpen() const { return m_cursor.has_value(); }
    // Every folder by the text that reaches it, with its entries: for whole-tree comparisons.
    std::map<Text, std::vector<File>> tree() const;
    // What a test sees; none of these counts as a call of the program.
    std::vector<Text> names(TextView folder) const;
    const File* file(TextView path) const;
    // The renames that succeeded, in order.
    const std::vector<Rename>& renames() const { return m_renames; }
    // Folders held now, by runs that have not ended.
    int heldFolders() const { return m_held; }

  private:
    friend class HeldFolder;
    struct Folder {
        std::uint64_t id = 0;
        std::vector<File> entries;
        // The number and birth time the system tells it by: its id and a birth of its own,
        // unless it was made again under a removed folder's number.
        std::uint64_t number = 0;
        std::int64_t birth = 0;
    };
    static FolderIdentity identityOf(const Folder& folder);
    struct Cursor {
        std::vector<File> entries;
        std::size_t next = 0;
        unsigned selection = 0;
    };
    Text advance();
    Folder* folderAt(TextView text);
    const Folder* folderAt(TextView text) const;
    void rename(std::uint64_t id, const Text& heldAs, TextView name, TextView newName,
                RenameWitness* witness);
    std::optional<FileIdentity> identify(std::uint64_t id, TextView name);
    Folder* folderOf(TextView path, TextView* name);

    FailureSwitch& m_failures;
    char16_t m_separator;
    std::map<std::uint64_t, Folder> m_folders;
    std::map<Text, std::uint64_t, std::less<>> m_texts;
    std::uint64_t m_nextId = 1;
    std::uint64_t m_nextFileId = 1;
    std::optional<Cursor> m_cursor;
    std::optional<FolderIdentity> m_listed;
    std::vector<Rename> m_renames;
    int m_held = 0;
};

}  // namespace tarvane::model
