// What the program needs of the file system: one folder listing with a single cursor that says
// which folder it opened, and that folder held open for renames that never overwrite. Paths are
// the program's texts, with the file system's own separator between folder and name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/Failure.h"
#include "base/InPlace.h"
#include "base/Text.h"

namespace tarvane {

namespace attributes {
inline constexpr unsigned kReadOnly = 1;
inline constexpr unsigned kHidden = 2;
inline constexpr unsigned kSystem = 4;
inline constexpr unsigned kDirectory = 16;

// Whether a listing with `selection` yields an entry with these flags: the hidden, system and
// directory flags it carries must all lie in the selection; the read-only flag never excludes.
// Every listing decides by this one rule.
constexpr bool admits(unsigned flags, unsigned selection) {
    return (flags & (kHidden | kSystem | kDirectory) & ~selection) == 0;
}
}  // namespace attributes

// Which folder a listing opened, as the system tells folders apart: the device or volume, the
// folder's own number on it (Linux: st_dev and st_ino; Windows: the volume serial number and the
// file ID), and its birth time where the system gives one (Linux: stx_btime; Windows: the
// creation time), since a folder removed and made again under the same name may be given the
// same number (ext4 does so at once). A birth time of 0 s 0 ns is unknown.
struct FolderIdentity {
    std::uint64_t volume = 0;
    std::uint64_t object = 0;
    std::int64_t birthSeconds = 0;
    std::uint32_t birthNanoseconds = 0;
    bool birthKnown() const { return birthSeconds != 0 || birthNanoseconds != 0; }
    // Every part equal; whether two identities name one folder is sameFolder's question.
    bool operator==(const FolderIdentity&) const = default;
};

// Whether two identities name the same folder: the same volume and number, and the same birth
// time when both know one (an identity recorded without one, by a file system without birth
// times or an older journal, tells folders apart by volume and number alone).
template <class Identity>
bool sameObject(const Identity& a, const Identity& b) {
    return a.volume == b.volume && a.object == b.object &&
           (!a.birthKnown() || !b.birthKnown() ||
            (a.birthSeconds == b.birthSeconds && a.birthNanoseconds == b.birthNanoseconds));
}
inline bool sameFolder(const FolderIdentity& a, const FolderIdentity& b) {
    return sameObject(a, b);
}
inline bool sameFolder(const std::optional<FolderIdentity>& a,
                       const std::optional<FolderIdentity>& b) {
    return a.has_value() == b.has_value() && (!a || sameFolder(*a, *b));
}

// What every holdFolder checks once it has opened the folder its text names now: throws Failure
// (texts::kFolderReplaced) unless that is the folder the listing opened.
inline void requireListedFolder(const FolderIdentity& held, const FolderIdentity& listed) {
    if (!sameFolder(held, listed)) {
        throw Failure(texts::kFolderReplaced);
    }
}

// Which file an entry is, as the system tells files apart: the device or volume and the file's
// own number on it (Linux: st_dev and st_ino; Windows: the volume serial number and the file
// ID), and on Linux its birth time where the file system keeps one, since there a number is
// given again to a file made after the one that had it was removed (NTFS file IDs carry a
// sequence number for that). A birth time of 0 s 0 ns is unknown. A file keeps all of it when
// it is renamed.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t object = 0;
    std::int64_t birthSeconds = 0;
    std::uint32_t birthNanoseconds = 0;
    bool birthKnown() const { return birthSeconds != 0 || birthNanoseconds != 0; }
    // Every part equal; whether two identities name one file is sameFile's question.
    bool operator==(const FileIdentity&) const = default;
};

// Whether two identities name the same file: the same volume and number, and the same birth
// time when both know one (a file system without birth times tells files apart as before).
inline bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return sameObject(a, b);
}
inline bool sameFile(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
    return a.has_value() == b.has_value() && (!a || sameFile(*a, *b));
}

// Told which file a rename is about to rename, after the rename's checks and before the system
// renames it: a journal records it there, before the rename can have happened.
class RenameWitness {
  public:
    // May throw (Failure) to refuse the rename, which then changes nothing.
    virtual void aboutToRename(const FileIdentity& file) = 0;

  protected:
    ~RenameWitness() = default;
};

// One folder held open for a run of renames. Every rename resolves its names relative to the
// held folder, never by path again, so a folder moved or replaced meanwhile is not followed.
class HeldFolder {
  public:
    virtual ~HeldFolder() = default;
    // Gives the entry `name` of the held folder the name `newName`, in place: contents and
    // flags kept, never an overwrite, never a folder, a link renamed itself, nothing changed on
    // failure (Failure). Both must be plain names of this folder: no separator, not empty, not
    // "." or "..", and a name the platform lets a name hold. `witness`, when given, is told
    // the file's identity once the checks have passed, before the file is renamed.
    virtual void rename(TextView name, TextView newName, RenameWitness* witness = nullptr) = 0;
    // What the entry `name` of the held folder is now (a link itself, not its target), or
    // nothing when the name names nothing there.
    virtual std::optional<FileIdentity> identify(TextView name) = 0;
    // Makes the renames done in the folder durable, so that they outlast a power cut; where the
    // system offers no way for a folder, it does nothing.
    virtual void flush() = 0;
};

class Files {
  public:
    virtual ~Files() = default;

    // The code unit the program writes between a folder and a name: "\" on Windows, "/" on
    // Linux, where "\" is a character of names like any other.
    virtual char16_t separator() const = 0;
    // Every code unit the file system reads as a separator: Windows reads both slashes.
    TextView separators() const {
        return separator() == u'\\' ? kWindowsSeparators : kPosixSeparators;
    }

    // Abandons the listing under way and starts one over `folder` (a text ending in the separator):
    // yields the first name the selection admits, or the empty text for a missing or empty folder.
    // An entry is admitted when its hidden, system and directory flags all lie in `selection`;
    // "." and ".." never are. Throws Failure when the folder text cannot be searched at all;
    // a start that fails holds nothing.
    virtual Text startListing(TextView folder, unsigned selection) = 0;
    // The next name, or the empty text once all are yielded. Throws Failure when asked again
    // after the empty text without a start in between.
    virtual Text nextName() = 0;
    // Releases what the listing holds; a later nextName fails like one after the end.
    virtual void endListing() = 0;
    // The folder that the last successful startListing opened, kept after the listing has
    // ended; nothing when it opened none (a missing folder, a text that names a file).
    virtual std::optional<FolderIdentity> listedFolder() const = 0;

    // Opens what `folder` (a folder text as a listing received it, resolved as the listing
    // resolved it) names now and holds it. Throws Failure when it cannot be opened or when it
    // is not the folder `identity` names.
    virtual std::unique_ptr<HeldFolder> holdFolder(TextView folder,
                                                   const FolderIdentity& identity) = 0;
};

}  // namespace tarvane
