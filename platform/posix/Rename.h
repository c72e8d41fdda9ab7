// The Linux file rename: a folder held open by its descriptor, and the one entry a name names
// in it renamed there, never over an existing name. Sees the kernel's calls and the program's
// text only; no toolkit.
#pragma once

#include <string>

#include "base/Text.h"
#include "platform/Files.h"
#include "platform/posix/Descriptor.h"

namespace tarvane::posix {

// How a rename asks the kernel. kNoReplace is the normal start: renameat2 with
// RENAME_NOREPLACE, falling back to kLinkThenUnlink where the file system refuses the flag.
// kLinkThenUnlink links the opened file itself and, where the kernel refuses that, takes the
// way of kLinkByName: a link by the old name, checked afterwards to be the opened file.
// Starting at either link lets the fallback be exercised on any file system.
enum class RenameStrategy { kNoReplace, kLinkThenUnlink, kLinkByName };

// The identity of the folder the descriptor `folder` holds: device, inode and, where the file
// system keeps one, birth time. Throws Failure (the system's message) when it cannot be read.
FolderIdentity folderIdentityOf(int folder);

// A folder held open (O_PATH) from the moment it is made: every rename resolves its names in
// the folder the descriptor holds, wherever that folder is moved, whatever takes its path.
class HeldFolder final : public tarvane::HeldFolder {
  public:
    // Opens what `folder` names now ("/" as the separator; "\" is a character of names like
    // any other; the empty text is the current folder): links followed, empty parts, "." and
    // ".." resolved by the kernel, as opendir resolves them. Throws Failure (the system's
    // message) when it names no folder.
    explicit HeldFolder(TextView folder, RenameStrategy start = RenameStrategy::kNoReplace);
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    FolderIdentity identity() const { return m_identity; }

    // Gives the entry `name` the name `newName`, both plain names of this folder (not empty,
    // not "." or "..", no "/", no NUL). The entry must be something that is not a directory;
    // a symbolic link is renamed itself, never its target. Contents, mode and owner stay (the
    // inode keeps its identity); an existing entry of the new name is never replaced. Throws
    // Failure, with nothing changed, when a check refuses a name (texts::kBadFileName), the name
    // names a directory or nothing, another process changed the entry while it was renamed
    // (texts::kChangedWhileRenaming), or the kernel refuses the rename (the system's own message).
    // The witness is told the device and inode looked at.
    void rename(TextView name, TextView newName, RenameWitness* witness = nullptr) override;
    // fstatat without following a link.
    std::optional<FileIdentity> identify(TextView name) override;
    // fsync of the folder.
    void flush() override;

  private:
    Descriptor m_folder;  // O_PATH: the folder every name is resolved in
    FolderIdentity m_identity;
    RenameStrategy m_start;
    // The kernel's bytes of the two names of the rename under way, their memory used again.
    std::string m_oldBytes, m_newBytes;
};

// One rename by paths, for tests and benchmarks: the folder part of `from` (up to its last
// "/") held as above, and its name renamed to the name part of `to`, whose folder part must be
// the same text.
void renameInPlace(TextView from, TextView to, RenameStrategy start = RenameStrategy::kNoReplace);

}  // namespace tarvane::posix
