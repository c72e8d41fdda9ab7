// The bytes of a run's journal file (described in Journal.md beside this file): the plan written
// before the first rename, a record per rename stored into a pre-sized table, the run's end, and
// what an undo gave back. Pure functions over bytes; no store, no system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/Text.h"
#include "platform/Files.h"

namespace tarvane::journal {

// The version written. Version 1 files, whose records hold no birth time, and version 2 files,
// whose plan holds no birth time of the folder, are read as well.
inline constexpr std::uint32_t kVersion = 3;
inline constexpr std::uint32_t kFirstVersion = 1;
inline constexpr std::size_t kHeaderBytes = 64;
inline constexpr std::size_t kRunEndAt = 64;
inline constexpr std::size_t kUndoEndAt = 96;
inline constexpr std::size_t kEndBytes = 32;
inline constexpr std::size_t kPlanAt = 128;
inline constexpr std::size_t kRecordBytes = 48;
inline constexpr std::size_t kRecordBytesV1 = 32;
inline constexpr std::size_t kUndoBytes = 8;

// CRC-32C (Castagnoli) of `bytes`, continuing from `crc` (0 to start).
std::uint32_t crc32c(std::span<const std::byte> bytes, std::uint32_t crc = 0);

// The names of a plan, held in one buffer: a run of 32,767 names makes no allocation per name.
class NameList {
  public:
    void add(TextView name);
    void reserve(std::size_t names, std::size_t units);
    std::size_t size() const { return m_ends.size(); }
    TextView operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
        return TextView(m_units).substr(begin, m_ends[index] - begin);
    }
    bool operator==(const NameList&) const = default;

  private:
    Text m_units;
    std::vector<std::size_t> m_ends;
};

// What a run is about to do, written before its first rename: in the folder the search listed
// (its text and identity), rename each name to name + "." + extension, in this order.
struct Plan {
    Text folder;
    FolderIdentity folderIdentity;
    Text extension;
    NameList names;
    bool operator==(const Plan&) const = default;
};

// How a run ended. Done: every entry renamed (`at` is the number of entries). Failed: the
// rename of entry `at` failed, the ones before it done. Stopped: the run ended before entry
// `at` without trying it (an entry it could not read or refused, which the plan then ends
// before), the ones before it done.
enum class Outcome : std::uint32_t { Done = 1, Failed = 2, Stopped = 3 };

struct RunEnd {
    Outcome outcome = Outcome::Done;
    std::uint32_t at = 0;
    bool operator==(const RunEnd&) const = default;
};

// Where the parts of a file lie, as its header gives them.
struct Layout {
    std::uint32_t entries = 0;
    std::uint64_t planBytes = 0;
    std::uint32_t planCrc = 0;
    std::uint32_t version = kVersion;
    std::size_t recordBytes() const { return version == 1 ? kRecordBytesV1 : kRecordBytes; }
    std::uint64_t recordsAt() const;
    std::uint64_t undoAt() const;
    // The size the file is given before its first rename.
    std::uint64_t fileBytes() const;
};

// The layout of a plan's file (with its plan's CRC left 0: only the places count for a writer).
// A version other than kVersion only for tests and for rewriting what was read.
Layout layoutOf(const Plan& plan, std::uint32_t version = kVersion);

// The header and the plan, the bytes at the start of a new file (the rest of it is zeros).
std::vector<std::byte> encodeStart(const Plan& plan, std::uint32_t version = kVersion);

// Each store* writes one slot into `file` (the file's bytes, mapped), all of a slot's bytes,
// in a place of its own: a slot that is torn reads as missing. A record of a version 1 layout
// holds no birth time.
void storeRecord(std::span<std::byte> file, const Layout& layout, std::uint32_t index,
                 const FileIdentity& renamed);
void storeRunEnd(std::span<std::byte> file, const RunEnd& end);
void storeUndone(std::span<std::byte> file, const Layout& layout, std::uint32_t index);
void storeUndoEnd(std::span<std::byte> file);

// Readers of a file's bytes; `file` may be cut short anywhere. A part that is missing, torn or
// not this format's reads as nothing: never as another value.
std::optional<Layout> readHeader(std::span<const std::byte> file);
std::optional<RunEnd> readRunEnd(std::span<const std::byte> file, const Layout& layout);
bool readUndoEnd(std::span<const std::byte> file);
std::optional<Plan> readPlan(std::span<const std::byte> file, const Layout& layout);
std::optional<FileIdentity> readRecord(std::span<const std::byte> file, const Layout& layout,
                                       std::uint32_t index);
bool readUndone(std::span<const std::byte> file, const Layout& layout, std::uint32_t index);

// A whole file as far as it can be read: nothing when its header or plan is not whole.
struct Contents {
    Layout layout;
    Plan plan;
    std::optional<RunEnd> end;
    bool undoEnded = false;
    std::vector<std::optional<FileIdentity>> records;  // one per entry
    std::vector<bool> undone;                          // one per entry
};
std::optional<Contents> readJournal(std::span<const std::byte> file);

}  // namespace tarvane::journal
