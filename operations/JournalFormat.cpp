// The journal's bytes: little-endian numbers, UTF-16LE code units exactly as the program holds
// them, a CRC-32C over the header, the plan and each slot.
#include "operations/JournalFormat.h"

#include <array>
#include <bit>
#include <cstring>

namespace tarvane::journal {

namespace {

// Builds the lookup tables that let crc32c take eight bytes per step. Table 0 holds the effect of
// one byte, and table k that of the same byte followed by k zero bytes. 0x82F63B78 is the CRC-32C
// polynomial with its bits reversed, which is why the shifts go right.
constexpr std::array<std::array<std::uint32_t, 256>, 8> crcTables() {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t crc = n;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
        }
        tables[0][n] = crc;
    }
    for (std::uint32_t n = 0; n < 256; ++n) {
        for (std::size_t k = 1; k < 8; ++k) {
            // Each table moves the one before it on by one zero byte, so k has to rise and table 0
            // must be complete before this loop starts.
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
        }
    }
    return tables;
}

constexpr auto kCrc = crcTables();

constexpr char kMagic[8] = {'T', 'A', 'R', 'V', 'J', 'R', 'N', 'L'};
constexpr char kRecordTagV1[4] = {'R', 'E', 'C', '1'};
constexpr char kRecordTag[4] = {'R', 'E', 'C', '2'};
constexpr char kRunEndTag[4] = {'E', 'N', 'D', '1'};
constexpr char kUndoEndTag[4] = {'U', 'N', 'D', '1'};
constexpr char kUndoneTag[4] = {'U', 'N', 'D', 'O'};
// sealSlot puts the CRC at the slot's size less 4 by default, while sealed looks here by default;
// the two agree for the end slots only while kEndBytes is 32.
constexpr std::size_t kSlotCrcAt = 28;
// A version 2 record: tag, index, volume, object, birth seconds and nanoseconds, zeros, CRC.
constexpr std::size_t kBirthAt = 24;
// Birth seconds fill bytes 24 to 31 and nanoseconds 32 to 35, so the zeros run from 36 to 43, just
// before the CRC.
constexpr std::size_t kRecordZerosAt = 36;
constexpr std::size_t kRecordCrcAt = 44;
constexpr std::uint32_t kNanosecondsPerSecond = 1'000'000'000;
// Bounds a foreign header must keep before anything is allocated for it.
constexpr std::uint64_t kMaxPlanBytes = std::uint64_t{1} << 40;
// The plan's bytes besides its texts' units: the folder's length and identity (from version 3
// with its birth time), the extension's length.
constexpr std::uint32_t kFolderBirthVersion = 3;
// Gives 4 + 16 + 4 = 24 bytes before version 3 and 36 from it on. layoutOf starts its sum here and
// readHeader builds its lower bound on it: a version 3 header with 10 entries must claim at least
// 36 + 40 = 76 plan bytes.
constexpr std::uint64_t fixedPlanBytes(std::uint32_t version) {
    return 4 + 16 + (version >= kFolderBirthVersion ? 12 : 0) + 4;
}

// Little-endian numbers; a plain copy where the machine is little-endian itself.
template <class Number>
void put(std::byte* at, Number value) {
    if constexpr (std::endian::native == std::endian::little) {
        // A byte copy, because the texts before a number can leave it at an address that is not
        // aligned for its type.
        std::memcpy(at, &value, sizeof value);
    } else {
        for (std::size_t i = 0; i < sizeof value; ++i) {
            at[i] = static_cast<std::byte>(value >> (8 * i));
        }
    }
}

template <class Number>
Number get(const std::byte* at) {
    Number value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, at, sizeof value);
    } else {
        // Starts at the last byte, the most significant one: the bytes 34 12 (hex) give 0x1234.
        for (std::size_t i = sizeof value; i-- > 0;) {
            value = static_cast<Number>((value << 8) | static_cast<std::uint8_t>(at[i]));
        }
    }
    return value;
}

void put32(std::byte* at, std::uint32_t value) {
    put(at, value);
}
void put64(std::byte* at, std::uint64_t value) {
    put(at, value);
}
std::uint32_t get32(const std::byte* at) {
    return get<std::uint32_t>(at);
}
std::uint64_t get64(const std::byte* at) {
    return get<std::uint64_t>(at);
}

bool holdsTag(const std::byte* at, const char (&tag)[4]) {
    return std::memcmp(at, tag, 4) == 0;
}

bool allZero(const std::byte* at, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        if (at[i] != std::byte{0}) {
            return false;
        }
    }
    return true;
}

// Rounds up to a multiple of 64: 65 becomes 128, while 64 stays 64.
std::uint64_t align64(std::uint64_t offset) {
    return (offset + 63) & ~std::uint64_t{63};
}

// Puts `units` at `at` as UTF-16LE; returns the end.
std::byte* putUnits(std::byte* at, TextView units) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, units.data(), units.size() * 2);
        return at + units.size() * 2;
    } else {
        for (char16_t unit : units) {
            at[0] = static_cast<std::byte>(unit & 0xFF);
            at[1] = static_cast<std::byte>(unit >> 8);
            at += 2;
        }
        return at;
    }
}

std::byte* putText(std::byte* at, TextView text) {
    // The length counts code units, not bytes: "ab" is stored as the number 2 and four bytes,
    // eight in all. There is no bounds check here; the caller's buffer must have the room.
    put32(at, static_cast<std::uint32_t>(text.size()));
    return putUnits(at + 4, text);
}

// Reads the plan's parts in order, each only when all its bytes are there.
class PlanReader {
  public:
    explicit PlanReader(std::span<const std::byte> bytes) : m_bytes(bytes) {}

    bool u64(std::uint64_t& value) { return number(value); }
    bool u32(std::uint32_t& value) { return number(value); }
    // A text's length and units, appended to `into`.
    bool text(Text& into) {
        // m_at moves only past bytes that were checked to be there, so it never exceeds the size
        // and this subtraction cannot wrap.
        if (m_bytes.size() - m_at < 4) {
            return false;
        }
        const std::uint64_t units = get32(m_bytes.data() + m_at);
        // Halves the bytes left instead of doubling the claimed length, and does so before
        // anything is resized. With 10 bytes left and a length of 4, (10 - 4) / 2 = 3 is too few,
        // and the text is refused with m_at unmoved.
        if ((m_bytes.size() - m_at - 4) / 2 < units) {
            return false;
        }
        m_at += 4;
        const std::size_t begin = into.size();
        into.resize(begin + units);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(into.data() + begin, m_bytes.data() + m_at, units * 2);
        } else {
            for (std::size_t i = 0; i < units; ++i) {
                const std::byte* unit = m_bytes.data() + m_at + 2 * i;
                into[begin + i] = static_cast<char16_t>(static_cast<std::uint8_t>(unit[0]) |
                                                        (static_cast<std::uint8_t>(unit[1]) << 8));
            }
        }
        m_at += units * 2;
        return true;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

  private:
    template <class Number>
    bool number(Number& value) {
        if (m_bytes.size() - m_at < sizeof value) {
            return false;
        }
        value = get<Number>(m_bytes.data() + m_at);
        m_at += sizeof value;
        return true;
    }

    std::span<const std::byte> m_bytes;
    std::size_t m_at = 0;
};

using Slot = std::array<std::byte, kEndBytes>;
using RecordSlot = std::array<std::byte, kRecordBytes>;

// The CRC of a slot sits in its last four bytes, over the bytes before them.
template <std::size_t Bytes>
void sealSlot(std::array<std::byte, Bytes>& slot, std::size_t crcAt = Bytes - 4) {
    // Has to come after every field is set, since a later change would break the seal. A version 1
    // record passes 28 because it uses only the front of the larger RecordSlot array.
    put32(slot.data() + crcAt, crc32c(std::span(slot.data(), crcAt)));
}

bool sealed(const std::byte* slot, std::size_t crcAt = kSlotCrcAt) {
    return get32(slot + crcAt) == crc32c(std::span(slot, crcAt));
}

// Drops a slot that would not fit into the file entirely rather than writing part of it. `bytes`
// may be less than the array, so that a record of an older version does not run into the next one.
template <std::size_t Bytes>
void storeSlot(std::span<std::byte> file, std::uint64_t at,
               const std::array<std::byte, Bytes>& slot, std::size_t bytes = Bytes) {
    if (at + bytes <= file.size()) {
        std::memcpy(file.data() + at, slot.data(), bytes);
    }
}

// The tag goes into the CRC but is not stored, which keeps an undo slot down to its index and this
// number.
std::uint32_t undoneCrc(std::uint32_t index) {
    std::byte bytes[8];
    std::memcpy(bytes, kUndoneTag, 4);
    put32(bytes + 4, index);
    return crc32c(bytes);
}

}  // namespace

// Inverts the value on entry and again on return, so passing one call's result as `crc` continues
// the checksum over the next piece.
std::uint32_t crc32c(std::span<const std::byte> bytes, std::uint32_t crc) {
    crc = ~crc;
    const std::byte* at = bytes.data();
    std::size_t left = bytes.size();
    while (left >= 8) {
        const std::uint32_t low = crc ^ get32(at);
        const std::uint32_t high = get32(at + 4);
        // The first of the eight bytes still has seven behind it and so uses table 7; the last
        // uses table 0. The running CRC is mixed into the first four bytes only.
        crc = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^
              kCrc[4][low >> 24] ^ kCrc[3][high & 0xFF] ^ kCrc[2][(high >> 8) & 0xFF] ^
              kCrc[1][(high >> 16) & 0xFF] ^ kCrc[0][high >> 24];
        at += 8;
        left -= 8;
    }
    // The last 0 to 7 bytes go one at a time through table 0.
    while (left-- > 0) {
        crc = kCrc[0][(crc ^ static_cast<std::uint8_t>(*at++)) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

// The names lie end to end in one text, and m_ends holds where each stops: "ab" and "c" give "abc"
// with the ends 2 and 3. An empty name still counts, as a repeated end.
void NameList::add(TextView name) {
    m_units += name;
    m_ends.push_back(m_units.size());
}

void NameList::reserve(std::size_t names, std::size_t units) {
    m_ends.reserve(names);
    m_units.reserve(units);
}

std::uint64_t Layout::recordsAt() const {
    return align64(kPlanAt + planBytes);
}

std::uint64_t Layout::undoAt() const {
    // Widened to 64 bits before multiplying, so that a large entry count cannot overflow.
    return align64(recordsAt() + std::uint64_t{entries} * recordBytes());
}

// A run's file is extended to this size right after its plan is written, so slots that were never
// filled lie within it; the readers tell them apart by their checks, not by the file's length.
std::uint64_t Layout::fileBytes() const {
    return undoAt() + std::uint64_t{entries} * kUndoBytes;
}

// Must add up exactly the bytes encodeStart writes, which sizes its buffer by this sum and then
// writes unchecked. A name "a.txt" counts 4 + 10 = 14. The plan's CRC is left 0 here; the real one
// goes straight into the header.
Layout layoutOf(const Plan& plan, std::uint32_t version) {
    std::uint64_t bytes =
        fixedPlanBytes(version) + 2 * (plan.folder.size() + plan.extension.size());
    for (std::size_t i = 0; i < plan.names.size(); ++i) {
        bytes += 4 + 2 * plan.names[i].size();
    }
    return Layout{static_cast<std::uint32_t>(plan.names.size()), bytes, 0, version};
}

std::vector<std::byte> encodeStart(const Plan& plan, std::uint32_t version) {
    Layout layout = layoutOf(plan, version);
    std::vector<std::byte> bytes(kPlanAt + layout.planBytes);
    std::byte* at = bytes.data() + kPlanAt;
    at = putText(at, plan.folder);
    put64(at, plan.folderIdentity.volume);
    put64(at + 8, plan.folderIdentity.object);
    at += 16;
    if (version >= kFolderBirthVersion) {
        put64(at, static_cast<std::uint64_t>(plan.folderIdentity.birthSeconds));
        put32(at + 8, plan.folderIdentity.birthNanoseconds);
        at += 12;
    }
    at = putText(at, plan.extension);
    for (std::size_t i = 0; i < plan.names.size(); ++i) {
        at = putText(at, plan.names[i]);
    }
    std::byte* header = bytes.data();
    std::memcpy(header, kMagic, 8);
    put32(header + 8, version);
    put32(header + 12, layout.entries);
    put64(header + 16, layout.planBytes);
    // The plan must be complete by now, and its CRC must be in place before the header's own,
    // which covers it. Bytes 28 to 59 keep the buffer's initial zeros, as readHeader demands.
    put32(header + 24, crc32c(std::span(bytes).subspan(kPlanAt)));
    put32(header + 60, crc32c(std::span(header, 60)));
    return bytes;
}

// Builds and seals the slot aside, then copies it into the file. If only part of it reaches the
// disk, the CRC should not match and readRecord reports no record. An index outside the plan
// stores nothing.
void storeRecord(std::span<std::byte> file, const Layout& layout, std::uint32_t index,
                 const FileIdentity& renamed) {
    if (index >= layout.entries) {
        return;
    }
    RecordSlot slot{};
    const bool first = layout.version == kFirstVersion;
    std::memcpy(slot.data(), first ? kRecordTagV1 : kRecordTag, 4);
    put32(slot.data() + 4, index);
    put64(slot.data() + 8, renamed.volume);
    put64(slot.data() + 16, renamed.object);
    if (first) {
        sealSlot(slot, kSlotCrcAt);
    } else {
        put64(slot.data() + kBirthAt, static_cast<std::uint64_t>(renamed.birthSeconds));
        put32(slot.data() + kBirthAt + 8, renamed.birthNanoseconds);
        sealSlot(slot, kRecordCrcAt);
    }
    storeSlot(file, layout.recordsAt() + std::uint64_t{index} * layout.recordBytes(), slot,
              layout.recordBytes());
}

// `at` is the number of planned entries for Done and Stopped and the failing entry's index for
// Failed. The caller flushes the records first, because undoWork trusts this slot over looking for
// the last record.
void storeRunEnd(std::span<std::byte> file, const RunEnd& end) {
    Slot slot{};
    std::memcpy(slot.data(), kRunEndTag, 4);
    put32(slot.data() + 4, static_cast<std::uint32_t>(end.outcome));
    put32(slot.data() + 8, end.at);
    sealSlot(slot);
    storeSlot(file, kRunEndAt, slot);
}

void storeUndone(std::span<std::byte> file, const Layout& layout, std::uint32_t index) {
    const std::uint64_t at = layout.undoAt() + std::uint64_t{index} * kUndoBytes;
    if (index >= layout.entries || at + kUndoBytes > file.size()) {
        return;
    }
    std::byte slot[kUndoBytes];
    put32(slot, index);
    put32(slot + 4, undoneCrc(index));
    std::memcpy(file.data() + at, slot, kUndoBytes);
}

// Once this slot reads back, readRun passes the run over for good, so it belongs after the last
// entry has been given back.
void storeUndoEnd(std::span<std::byte> file) {
    Slot slot{};
    std::memcpy(slot.data(), kUndoEndTag, 4);
    sealSlot(slot);
    storeSlot(file, kUndoEndAt, slot);
}

// Needs only the first kPlanAt bytes, so readRun can call it before it knows how much of the file
// to read.
std::optional<Layout> readHeader(std::span<const std::byte> file) {
    if (file.size() < kPlanAt) {
        return std::nullopt;
    }
    const std::byte* header = file.data();
    const std::uint32_t version = get32(header + 8);
    if (std::memcmp(header, kMagic, 8) != 0 || version < kFirstVersion || version > kVersion ||
        !allZero(header + 28, 32) || get32(header + 60) != crc32c(std::span(header, 60))) {
        return std::nullopt;
    }
    Layout layout{get32(header + 12), get64(header + 16), get32(header + 24), version};
    // Every name takes at least its length.
    if (layout.planBytes > kMaxPlanBytes ||
        layout.planBytes < fixedPlanBytes(version) + 4 * std::uint64_t{layout.entries}) {
        return std::nullopt;
    }
    return layout;
}

// No result means the run counts as cut short, and undoWork then works back from the last readable
// record.
std::optional<RunEnd> readRunEnd(std::span<const std::byte> file, const Layout& layout) {
    if (file.size() < kRunEndAt + kEndBytes) {
        return std::nullopt;
    }
    const std::byte* slot = file.data() + kRunEndAt;
    if (!holdsTag(slot, kRunEndTag) || !allZero(slot + 12, 16) || !sealed(slot)) {
        return std::nullopt;
    }
    const RunEnd end{static_cast<Outcome>(get32(slot + 4)), get32(slot + 8)};
    // A failing entry is in the plan; one that stopped the run was not read into it.
    bool fits = false;
    // With 5 entries, Done fits only at 5, Failed at 0 to 4 and Stopped at 0 to 5. An unknown
    // outcome matches no case and is refused. undoWork indexes the records below `at`, so a larger
    // value must not get through.
    switch (end.outcome) {
        case Outcome::Done:
            fits = end.at == layout.entries;
            break;
        case Outcome::Failed:
            fits = end.at < layout.entries;
            break;
        case Outcome::Stopped:
            fits = end.at <= layout.entries;
            break;
    }
    return fits ? std::optional(end) : std::nullopt;
}

bool readUndoEnd(std::span<const std::byte> file) {
    if (file.size() < kUndoEndAt + kEndBytes) {
        return false;
    }
    const std::byte* slot = file.data() + kUndoEndAt;
    return holdsTag(slot, kUndoEndTag) && allZero(slot + 4, 24) && sealed(slot);
}

std::optional<Plan> readPlan(std::span<const std::byte> file, const Layout& layout) {
    if (file.size() < kPlanAt || file.size() - kPlanAt < layout.planBytes) {
        return std::nullopt;
    }
    const std::span<const std::byte> bytes =
        file.subspan(kPlanAt, static_cast<std::size_t>(layout.planBytes));
    // Checked before parsing, so damaged lengths are normally caught here; PlanReader still checks
    // each one against the bytes left.
    if (crc32c(bytes) != layout.planCrc) {
        return std::nullopt;
    }
    PlanReader reader(bytes);
    Plan plan;
    if (!reader.text(plan.folder) || !reader.u64(plan.folderIdentity.volume) ||
        !reader.u64(plan.folderIdentity.object)) {
        return std::nullopt;
    }
    if (layout.version >= kFolderBirthVersion) {
        std::uint64_t seconds = 0;
        if (!reader.u64(seconds) || !reader.u32(plan.folderIdentity.birthNanoseconds) ||
            plan.folderIdentity.birthNanoseconds >= kNanosecondsPerSecond) {
            return std::nullopt;
        }
        plan.folderIdentity.birthSeconds = static_cast<std::int64_t>(seconds);
    }
    if (!reader.text(plan.extension)) {
        return std::nullopt;
    }
    // A unit takes two bytes, so half the plan's size is more than the names can need together.
    plan.names.reserve(layout.entries, static_cast<std::size_t>(layout.planBytes / 2));
    Text name;
    for (std::uint32_t i = 0; i < layout.entries; ++i) {
        // The reader appends, so without this each name would begin with the ones before it.
        name.clear();
        if (!reader.text(name)) {
            return std::nullopt;
        }
        plan.names.add(name);
    }
    // Bytes left over mean that the entry count and the plan disagree, and the whole plan is
    // refused.
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    return plan;
}

// Gives nothing for a slot that is empty, damaged or outside the file; undoWork then treats that
// entry's record as lost.
std::optional<FileIdentity> readRecord(std::span<const std::byte> file, const Layout& layout,
                                       std::uint32_t index) {
    const std::uint64_t at = layout.recordsAt() + std::uint64_t{index} * layout.recordBytes();
    if (index >= layout.entries || at + layout.recordBytes() > file.size()) {
        return std::nullopt;
    }
    const std::byte* slot = file.data() + at;
    // The slot repeats its index, so a record that lies in another entry's place is not taken for
    // this one's.
    if (get32(slot + 4) != index) {
        return std::nullopt;
    }
    if (layout.version == kFirstVersion) {
        if (!holdsTag(slot, kRecordTagV1) || !allZero(slot + 24, 4) || !sealed(slot)) {
            return std::nullopt;
        }
        // Version 1 stored no birth time, so those members keep their defaults.
        return FileIdentity{get64(slot + 8), get64(slot + 16)};
    }
    const std::uint32_t nanoseconds = get32(slot + kBirthAt + 8);
    if (!holdsTag(slot, kRecordTag) || nanoseconds >= kNanosecondsPerSecond ||
        !allZero(slot + kRecordZerosAt, kRecordCrcAt - kRecordZerosAt) ||
        !sealed(slot, kRecordCrcAt)) {
        return std::nullopt;
    }
    return FileIdentity{get64(slot + 8), get64(slot + 16),
                        static_cast<std::int64_t>(get64(slot + kBirthAt)), nanoseconds};
}

bool readUndone(std::span<const std::byte> file, const Layout& layout, std::uint32_t index) {
    const std::uint64_t at = layout.undoAt() + std::uint64_t{index} * kUndoBytes;
    if (index >= layout.entries || at + kUndoBytes > file.size()) {
        return false;
    }
    const std::byte* slot = file.data() + at;
    // A slot of zeros already holds the right index for entry 0, so the index alone proves nothing
    // and the CRC must match too.
    return get32(slot) == index && get32(slot + 4) == undoneCrc(index);
}

// Only a bad header or plan makes the journal unreadable. A missing end, record or undo slot is
// kept as absent, and both vectors get one element per entry, which undoWork relies on when it
// indexes them.
std::optional<Contents> readJournal(std::span<const std::byte> file) {
    const std::optional<Layout> layout = readHeader(file);
    if (!layout) {
        return std::nullopt;
    }
    std::optional<Plan> plan = readPlan(file, *layout);
    if (!plan) {
        return std::nullopt;
    }
    Contents contents{*layout, std::move(*plan), readRunEnd(file, *layout), readUndoEnd(file), {},
                      {}};
    contents.records.resize(layout->entries);
    contents.undone.resize(layout->entries);
    for (std::uint32_t i = 0; i < layout->entries; ++i) {
        contents.records[i] = readRecord(file, *layout, i);
        contents.undone[i] = readUndone(file, *layout, i);
    }
    return contents;
}

}  // namespace tarvane::journal
