// The journal's bytes, of the version written, of version 2 (no birth time of the folder) and of
// version 1 (no birth time at all):
// every name and identity round-trips exactly, a file cut short anywhere reads up to its last
// whole part, every flipped bit is caught where it falls, and a slot counts only at its own place.
#include <gtest/gtest.h>

#include <cstring>

#include "operations/JournalFormat.h"

namespace tarvane::journal {
namespace {

// A plan whose folder has a birth time before 1970.
Plan samplePlan() {
    Plan plan{Text(u"C:\\A\0B\\", 7),
              {~std::uint64_t{0}, 0x0102030405060708u, -1'234'567, 999'999'999u},
              u"b\xD800k",
              {}};
    for (const Text& name : {Text(), Text(u"a"), Text(u"\0x", 2), Text(u"\xDFFF\xD800"),
                             Text(u"\xDC80\xDCFF"), Text(u"照片.jpg"), Text(255, u'z')}) {
        plan.names.add(name);
    }
    return plan;
}

// A file's identity as a version records it: birth times before and after 1970, unknown for one.
FileIdentity identityOf(std::uint32_t index, std::uint32_t version = kVersion) {
    FileIdentity identity{0xAB00000000000000u + index, 0x00000000000000CDu * (index + 1)};
    if (version > 1 && index != 3) {
        identity.birthSeconds = index % 2 == 0 ? 1'798'925'482 + index : -86'400 * (index + 1);
        identity.birthNanoseconds = index == 1 ? 999'999'999u : 1000u * index;
    }
    return identity;
}

// The plan as a version reads it back: before version 3 without the folder's birth time.
Plan planAsRead(Plan plan, std::uint32_t version) {
    if (version < 3) {
        plan.folderIdentity.birthSeconds = 0;
        plan.folderIdentity.birthNanoseconds = 0;
    }
    return plan;
}

class JournalFormat : public testing::TestWithParam<std::uint32_t> {
  protected:
    std::uint32_t version() const { return GetParam(); }
    FileIdentity identity(std::uint32_t index) const { return identityOf(index, version()); }
};

// A run's file as the writer leaves it: `records` records stored, then its end, then `undone`
// entries given back (the last renamed first).
std::vector<std::byte> fileOf(const Plan& plan, std::uint32_t records, std::optional<RunEnd> end,
                              std::uint32_t undone = 0, bool undoEnded = false,
                              std::uint32_t version = kVersion) {
    std::vector<std::byte> bytes = encodeStart(plan, version);
    const Layout layout = layoutOf(plan, version);
    bytes.resize(static_cast<std::size_t>(layout.fileBytes()));
    for (std::uint32_t i = 0; i < records; ++i) {
        // Each version's writer is given the whole identity; version 1 keeps no birth time.
        storeRecord(bytes, layout, i, identityOf(i));
    }
    if (end) {
        storeRunEnd(bytes, *end);
    }
    for (std::uint32_t i = 0; i < undone; ++i) {
        storeUndone(bytes, layout, records - 1 - i);
    }
    if (undoEnded) {
        storeUndoEnd(bytes);
    }
    return bytes;
}

TEST_P(JournalFormat, EveryNameAndIdentityRoundTripsExactly) {
    const Plan plan = samplePlan();
    const std::vector<std::byte> bytes =
        fileOf(plan, 7, RunEnd{Outcome::Done, 7}, 2, true, version());
    const std::optional<Contents> read = readJournal(bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->layout.version, version());
    EXPECT_EQ(read->plan, planAsRead(plan, version()));
    EXPECT_EQ(read->plan.names[2], Text(u"\0x", 2));
    EXPECT_EQ(read->plan.names[6].size(), 255u);
    for (std::uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(read->records[i], identity(i)) << i;
        EXPECT_EQ(read->undone[i], i >= 5) << i;
    }
    EXPECT_EQ(read->end, (RunEnd{Outcome::Done, 7}));
    EXPECT_TRUE(read->undoEnded);
}

TEST_P(JournalFormat, AnEndThatDoesNotFitTheEntriesIsNoEnd) {
    const Plan plan = samplePlan();
    const struct {
        RunEnd end;
        bool valid;
    } cases[] = {
        {{Outcome::Done, 7}, true},
        {{Outcome::Done, 3}, false},
        {{Outcome::Failed, 0}, true},
        {{Outcome::Failed, 6}, true},
        {{Outcome::Failed, 7}, false},
        {{Outcome::Stopped, 4}, true},
        {{Outcome::Stopped, 7}, true},
        {{Outcome::Stopped, 8}, false},
        {{static_cast<Outcome>(4), 1}, false},
    };
    for (const auto& c : cases) {
        const std::optional<Contents> read =
            readJournal(fileOf(plan, 2, c.end, 0, false, version()));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->end.has_value(), c.valid)
            << static_cast<int>(c.end.outcome) << " at " << c.end.at;
    }
}

TEST_P(JournalFormat, AFileCutShortAnywhereReadsUpToItsLastWholePart) {
    const Plan plan = samplePlan();
    const Layout layout = layoutOf(plan, version());
    const std::vector<std::byte> whole = fileOf(plan, 5, std::nullopt, 0, false, version());
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        SCOPED_TRACE(size);
        const std::optional<Contents> read = readJournal(std::span(whole).first(size));
        if (size < kPlanAt + layout.planBytes) {
            EXPECT_FALSE(read.has_value());
            continue;
        }
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->plan, planAsRead(plan, version()));
        EXPECT_FALSE(read->end.has_value());
        for (std::uint32_t i = 0; i < 7; ++i) {
            const bool wholeSlot = layout.recordsAt() + (i + 1) * layout.recordBytes() <= size;
            EXPECT_EQ(read->records[i],
                      wholeSlot && i < 5 ? std::optional(identity(i)) : std::nullopt)
                << i;
        }
    }
}

// Which part of the file a byte belongs to, for the flips below.
enum class Part { HeaderOrPlan, RunEnd, UndoEnd, Record, Undo, Padding };

TEST_P(JournalFormat, EveryFlippedBitIsCaughtInThePartItFallsIn) {
    const Plan plan = samplePlan();
    const Layout layout = layoutOf(plan, version());
    const std::size_t record = layout.recordBytes();
    const std::vector<std::byte> whole =
        fileOf(plan, 7, RunEnd{Outcome::Done, 7}, 3, true, version());
    const Contents original = *readJournal(whole);
    for (std::size_t at = 0; at < whole.size(); ++at) {
        Part part = Part::Padding;
        std::size_t slot = 0;
        if (at < kRunEndAt || (at >= kPlanAt && at < kPlanAt + layout.planBytes)) {
            part = Part::HeaderOrPlan;
        } else if (at < kUndoEndAt) {
            part = Part::RunEnd;
        } else if (at < kPlanAt) {
            part = Part::UndoEnd;
        } else if (at >= layout.recordsAt() && at < layout.recordsAt() + 7 * record) {
            part = Part::Record;
            slot = (at - layout.recordsAt()) / record;
        } else if (at >= layout.undoAt()) {
            part = Part::Undo;
            slot = (at - layout.undoAt()) / kUndoBytes;
        }
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<std::byte> flipped = whole;
            flipped[at] ^= static_cast<std::byte>(1 << bit);
            const std::optional<Contents> read = readJournal(flipped);
            SCOPED_TRACE(testing::Message() << "byte " << at << " bit " << bit);
            if (part == Part::HeaderOrPlan) {
                EXPECT_FALSE(read.has_value());
                continue;
            }
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->plan, planAsRead(plan, version()));
            EXPECT_EQ(read->end.has_value(), part != Part::RunEnd);
            EXPECT_EQ(read->undoEnded, part != Part::UndoEnd);
            for (std::size_t i = 0; i < 7; ++i) {
                EXPECT_EQ(read->records[i],
                          part == Part::Record && i == slot ? std::nullopt : original.records[i]);
                EXPECT_EQ(read->undone[i],
                          part == Part::Undo && i == slot ? false : original.undone[i]);
            }
        }
    }
}

TEST_P(JournalFormat, ASlotCountsOnlyAtItsOwnPlace) {
    const Plan plan = samplePlan();
    const Layout layout = layoutOf(plan, version());
    const std::size_t record = layout.recordBytes();
    std::vector<std::byte> bytes = fileOf(plan, 2, std::nullopt, 0, true, version());
    // A record moved to another index, an undo slot to another entry, the undo's end into the
    // run's end: none of them reads there.
    std::memcpy(bytes.data() + layout.recordsAt() + 4 * record,
                bytes.data() + layout.recordsAt() + 1 * record, record);
    storeUndone(bytes, layout, 0);
    std::memcpy(bytes.data() + layout.undoAt() + 3 * kUndoBytes, bytes.data() + layout.undoAt(),
                kUndoBytes);
    std::memcpy(bytes.data() + kRunEndAt, bytes.data() + kUndoEndAt, kEndBytes);
    const std::optional<Contents> read = readJournal(bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->records[1], identity(1));
    EXPECT_EQ(read->records[4], std::nullopt);
    EXPECT_TRUE(read->undone[0]);
    EXPECT_FALSE(read->undone[3]);
    EXPECT_FALSE(read->end.has_value());
    // Zeros, as a page lost to a power cut leaves them, are no slot.
    std::vector<std::byte> zeros(bytes.size());
    std::memcpy(zeros.data(), bytes.data(), static_cast<std::size_t>(layout.recordsAt()));
    const std::optional<Contents> blank = readJournal(zeros);
    ASSERT_TRUE(blank.has_value());
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_FALSE(blank->records[i].has_value());
        EXPECT_FALSE(blank->undone[i]);
    }
}

TEST_P(JournalFormat, AForeignOrNewerFileIsRefused) {
    const std::vector<std::byte> whole = fileOf(samplePlan(), 1, std::nullopt, 0, false, version());
    // Another version, before the first or after this one, its header's CRC made right for it.
    for (const std::uint32_t other : {0u, kVersion + 1}) {
        std::vector<std::byte> newer = whole;
        newer[8] = std::byte{static_cast<unsigned char>(other)};
        const std::uint32_t crc = crc32c(std::span(newer).first(60));
        for (int i = 0; i < 4; ++i) {
            newer[60 + static_cast<std::size_t>(i)] = static_cast<std::byte>(crc >> (8 * i));
        }
        EXPECT_FALSE(readJournal(newer).has_value()) << other;
    }
    const std::string text = "not a journal at all, just some words in a file of the folder";
    std::vector<std::byte> foreign(text.size());
    std::memcpy(foreign.data(), text.data(), text.size());
    EXPECT_FALSE(readJournal(foreign).has_value());
    EXPECT_FALSE(readJournal({}).has_value());
}

// A plan whose folder's birth time is no time (nanoseconds past a second) is no plan, though its
// CRC is right for it.
TEST(JournalFormatBirthTimes, APlanWithAnImpossibleFolderBirthIsNoPlan) {
    Plan plan = samplePlan();
    plan.folderIdentity.birthNanoseconds = 1'000'000'000u;
    std::vector<std::byte> bytes = encodeStart(plan);
    bytes.resize(static_cast<std::size_t>(layoutOf(plan).fileBytes()));
    EXPECT_FALSE(readJournal(bytes).has_value());
    plan.folderIdentity.birthNanoseconds = 999'999'999u;
    bytes = encodeStart(plan);
    bytes.resize(static_cast<std::size_t>(layoutOf(plan).fileBytes()));
    EXPECT_TRUE(readJournal(bytes).has_value());
}

// A record of the version written whose birth time is no time (nanoseconds past a second), its
// CRC made right, or a version 1 record in its slot: neither is a record.
TEST(JournalFormatBirthTimes, ARecordWithAnImpossibleBirthOrOfVersion1IsNoRecord) {
    const Plan plan = samplePlan();
    const Layout layout = layoutOf(plan);
    std::vector<std::byte> bytes = fileOf(plan, 3, std::nullopt);
    std::byte* second = bytes.data() + layout.recordsAt() + kRecordBytes;
    const std::uint32_t nanoseconds = 1'000'000'000u;
    std::memcpy(second + 32, &nanoseconds, 4);  // little-endian machines only, as the tests run
    const std::uint32_t crc = crc32c(std::span(second, 44));
    std::memcpy(second + 44, &crc, 4);
    std::vector<std::byte> older = fileOf(plan, 3, std::nullopt, 0, false, 1);
    std::memcpy(bytes.data() + layout.recordsAt(), older.data() + layoutOf(plan, 1).recordsAt(),
                kRecordBytesV1);
    const std::optional<Contents> read = readJournal(bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->records[0], std::nullopt);
    EXPECT_EQ(read->records[1], std::nullopt);
    EXPECT_EQ(read->records[2], identityOf(2));
}

TEST(JournalChecksum, Crc32cIsTheCastagnoliChecksum) {
    // The check value of CRC-32C, and the same in two parts.
    const std::string digits = "123456789";
    const auto bytes = std::as_bytes(std::span(digits));
    EXPECT_EQ(crc32c(bytes), 0xE3069283u);
    EXPECT_EQ(crc32c(bytes.subspan(4), crc32c(bytes.first(4))), 0xE3069283u);
}

INSTANTIATE_TEST_SUITE_P(Versions, JournalFormat, testing::Values(kFirstVersion, 2u, kVersion),
                         [](const testing::TestParamInfo<std::uint32_t>& info) {
                             return "Version" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace tarvane::journal
