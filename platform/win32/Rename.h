// The Windows file rename: a folder held open by a handle, and the one file an entry names
// renamed inside it, never a folder, never over an existing name. Sees <windows.h>; no window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/Text.h"
#include "platform/Files.h"
#include "platform/win32/Handles.h"

namespace tarvane::win32 {

// Opens the folder `folder` names now, read as FindFirstFileW reads the folder part of a
// pattern (the empty text is the current folder), for listing and as a root for names; `share`
// is what others may do with it meanwhile. INVALID_HANDLE_VALUE on failure, as CreateFileW.
HANDLE openFolder(TextView folder, DWORD share);

// The volume serial number and file ID of the folder `handle` is open on; nothing when the
// system tells neither or the object is no folder.
std::optional<FolderIdentity> folderIdentity(HANDLE handle);

// A folder held open from the moment it is made: each rename opens the entry relative to the
// handle and renames it relative to the handle, so no path is resolved again, and the folder
// cannot be moved or deleted while it is held (others may still read and write in it).
class HeldFolder final : public tarvane::HeldFolder {
  public:
    // Throws Failure (the system's message) when `folder` names no folder.
    explicit HeldFolder(TextView folder);

    FolderIdentity identity() const { return m_identity; }

    // Gives the file `name` the name `newName`, or fails and changes nothing. `name` may be any
    // name a file can hold, also one the Win32 path rules would change (a trailing "." or
    // blank, a device name), since names relative to a handle are taken as written; `newName`
    // must be one Windows stores as written (base/InPlace.h). Neither may hold a separator.
    // The entry is opened itself (a link is not followed), must not be a folder, and must be
    // the entry of this folder under that name; the rename goes through its handle without
    // replacing. Throws Failure: texts::kBadFileName for a refused name or an object that is not
    // that entry, else the system's message for the failing call. The witness is told the volume
    // serial number and file ID of the opened entry.
    void rename(TextView name, TextView newName, RenameWitness* witness = nullptr) override;
    // The same rename, handing back the identity of the file renamed (the held folder's volume
    // and the file's ID).
    FileIdentity renameEntry(TextView name, TextView newName, RenameWitness* witness = nullptr);
    // The entry opened itself, relative to the handle (a folder too).
    std::optional<FileIdentity> identify(TextView name) override;
    // Best effort: FlushFileBuffers through a writable handle of the folder, where it grants one.
    void flush() override;

  private:
    // Throws unless the open file, whose ID is `index`, is the entry `name` of this folder.
    void checkIsEntry(HANDLE file, std::uint64_t index, const std::wstring& name) const;
    // Renames the open file to `newName` in the held folder, never replacing; the status.
    LONG renameWithin(HANDLE file, const std::wstring& newName) const;
    // True when `name` in the held folder is the file whose ID is `index`.
    bool isEntry(std::uint64_t index, const std::wstring& name) const;

    FileHandle m_handle;
    FolderIdentity m_identity;
    std::wstring m_objectName;  // the system's name of the folder, ending in "\"
};

// One rename by paths, for tests and benchmarks: the folder part of `from` held as above and
// its name renamed to the name part of `to`, whose folder part must be the same text.
void renameInPlace(TextView from, TextView to);

}  // namespace tarvane::win32
