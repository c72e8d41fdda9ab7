// Fuzz target: the journal's reader. A journal of either version written from the input's plan,
// records (birth times in version 2) and ends is
// damaged as disks and cut-off writes damage files (cut short, bits flipped, a burst of bytes
// overwritten, a page lost to zeros, a slot left where another belongs): the reader refuses it or
// reads exactly what was written up to the last whole part, never another value, and reads every
// part that no damage touched. Bytes that are no journal at all are refused, or read as the one
// journal that the writer would have written as those very bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "operations/JournalFormat.h"
#include "tests/fuzz/Check.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

using namespace tarvane;
using namespace tarvane::journal;

std::uint64_t number(fuzz::FuzzInput& input) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = (value << 8) | input.byte();
    }
    return value;
}

bool equalBytes(std::span<const std::byte> a, std::span<const std::byte> b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Bytes that parse must be what the writer writes for what was read.
void checkForeign(std::span<const std::byte> bytes) {
    const std::optional<Contents> read = readJournal(bytes);
    if (!read) {
        return;
    }
    const Layout& layout = read->layout;
    const std::vector<std::byte> start = encodeStart(read->plan, layout.version);
    FUZZ_CHECK(start.size() == kPlanAt + layout.planBytes);
    FUZZ_CHECK(equalBytes(std::span(start).first(kHeaderBytes), bytes.first(kHeaderBytes)));
    FUZZ_CHECK(equalBytes(std::span(start).subspan(kPlanAt),
                          bytes.subspan(kPlanAt, start.size() - kPlanAt)));
    std::vector<std::byte> rewritten(bytes.begin(), bytes.end());
    for (std::uint32_t i = 0; i < layout.entries; ++i) {
        if (read->records[i]) {
            storeRecord(rewritten, layout, i, *read->records[i]);
        }
        if (read->undone[i]) {
            storeUndone(rewritten, layout, i);
        }
    }
    if (read->end) {
        storeRunEnd(rewritten, *read->end);
    }
    if (read->undoEnded) {
        storeUndoEnd(rewritten);
    }
    FUZZ_CHECK(equalBytes(rewritten, bytes));
}

void checkDamaged(fuzz::FuzzInput& input, std::uint32_t version) {
    Plan plan;
    plan.folder = input.text(40);
    plan.folderIdentity = {number(input), number(input)};
    plan.extension = input.text(12);
    const std::size_t entries = input.below(24);
    for (std::size_t i = 0; i < entries; ++i) {
        plan.names.add(input.text(input.below(2) == 0 ? 8 : 300));
    }
    const Layout layout = layoutOf(plan, version);
    const std::size_t recordBytes = layout.recordBytes();
    std::vector<std::byte> file = encodeStart(plan, version);
    file.resize(static_cast<std::size_t>(layout.fileBytes()));
    const std::uint32_t records = static_cast<std::uint32_t>(input.below(entries + 1));
    std::vector<std::optional<FileIdentity>> written(entries);
    for (std::uint32_t i = 0; i < records; ++i) {
        written[i] = FileIdentity{number(input), number(input)};
        if (version > kFirstVersion) {
            written[i]->birthSeconds = static_cast<std::int64_t>(number(input));
            written[i]->birthNanoseconds =
                static_cast<std::uint32_t>(number(input) % 1'000'000'000);
        }
        storeRecord(file, layout, i, *written[i]);
    }
    std::optional<RunEnd> end;
    if (input.below(2) == 0) {
        end = RunEnd{records == entries ? Outcome::Done : Outcome::Failed, records};
        if (end->outcome == Outcome::Failed && records >= entries) {
            end.reset();
        } else {
            storeRunEnd(file, *end);
        }
    }
    std::vector<bool> undone(entries);
    for (std::uint32_t i = records; i-- > 0;) {
        if (input.below(3) == 0) {
            break;
        }
        undone[i] = true;
        storeUndone(file, layout, i);
    }
    const bool undoEnded = input.below(4) == 0;
    if (undoEnded) {
        storeUndoEnd(file);
    }

    // The damage, and which bytes it touched.
    // At most three flipped bits and one burst, which a CRC-32C always tells; any number of cuts,
    // lost pages and misplaced slots, whose bytes no input chooses.
    std::vector<bool> touched(file.size());
    std::size_t size = file.size();
    int flips = 0;
    bool burst = false;
    const std::size_t damages = input.below(4);
    for (std::size_t d = 0; d < damages && !file.empty(); ++d) {
        const std::size_t at = static_cast<std::size_t>(number(input) % file.size());
        switch (input.below(5)) {
            case 0:  // cut short
                size = std::min(size, at);
                break;
            case 1:  // a flipped bit, at most three in all
                if (flips++ < 3) {
                    file[at] ^= static_cast<std::byte>(1 << input.below(8));
                    touched[at] = true;
                }
                break;
            case 2: {  // a burst of at most four bytes, once
                if (std::exchange(burst, true)) {
                    break;
                }
                const std::size_t count = 1 + input.below(4);
                for (std::size_t i = at; i < std::min(file.size(), at + count); ++i) {
                    const std::byte value{input.byte()};
                    touched[i] = touched[i] || value != file[i];
                    file[i] = value;
                }
                break;
            }
            case 3: {  // a page lost: zeros
                const std::size_t page = at / 4096 * 4096;
                for (std::size_t i = page; i < std::min(file.size(), page + 4096); ++i) {
                    touched[i] = touched[i] || file[i] != std::byte{0};
                    file[i] = std::byte{0};
                }
                break;
            }
            default: {  // one record slot's bytes left in another slot
                if (entries < 2) {
                    break;
                }
                const std::size_t from = input.below(entries), to = input.below(entries);
                const std::size_t source =
                    static_cast<std::size_t>(layout.recordsAt()) + from * recordBytes;
                const std::size_t target =
                    static_cast<std::size_t>(layout.recordsAt()) + to * recordBytes;
                for (std::size_t i = 0; i < recordBytes; ++i) {
                    touched[target + i] =
                        touched[target + i] || file[target + i] != file[source + i];
                }
                std::memmove(file.data() + target, file.data() + source, recordBytes);
                break;
            }
        }
    }
    const std::span<const std::byte> damaged = std::span(file).first(size);
    auto untouched = [&](std::uint64_t from, std::uint64_t bytes) {
        if (from + bytes > size) {
            return false;
        }
        return std::none_of(touched.begin() + static_cast<std::ptrdiff_t>(from),
                            touched.begin() + static_cast<std::ptrdiff_t>(from + bytes),
                            [](bool t) { return t; });
    };

    const std::optional<Contents> read = readJournal(damaged);
    const bool planWhole = untouched(0, kHeaderBytes) && untouched(kPlanAt, layout.planBytes);
    FUZZ_CHECK(read.has_value() || !planWhole);
    if (!read) {
        return;
    }
    FUZZ_CHECK(read->plan == plan);
    FUZZ_CHECK(read->layout.entries == entries);
    FUZZ_CHECK(read->layout.version == version);
    FUZZ_CHECK(!read->end || read->end == end);
    FUZZ_CHECK(read->end.has_value() || !end || !untouched(kRunEndAt, kEndBytes));
    FUZZ_CHECK(!read->undoEnded || undoEnded);
    FUZZ_CHECK(read->undoEnded || !undoEnded || !untouched(kUndoEndAt, kEndBytes));
    for (std::size_t i = 0; i < entries; ++i) {
        FUZZ_CHECK(!read->records[i] || read->records[i] == written[i]);
        FUZZ_CHECK(read->records[i] || !written[i] ||
                   !untouched(layout.recordsAt() + i * recordBytes, recordBytes));
        FUZZ_CHECK(!read->undone[i] || undone[i]);
        FUZZ_CHECK(read->undone[i] || !undone[i] ||
                   !untouched(layout.undoAt() + i * kUndoBytes, kUndoBytes));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t kind = input.byte();
    if (kind % 2 == 0) {
        checkDamaged(input, kind % 4 == 0 ? kVersion : kFirstVersion);
    } else {
        const std::string_view rest = input.rest();
        checkForeign(std::as_bytes(std::span(rest.data(), rest.size())));
    }
    return 0;
}
