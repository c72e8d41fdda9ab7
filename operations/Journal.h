// The journal of the add-extension runs in the user's state folder: one file per run, its plan
// on disk before the first rename and a record per rename stored ahead of it, and the runs an
// undo may reverse. Sees the platform's StateStore and Files interfaces only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "operations/JournalFormat.h"
#include "platform/Files.h"
#include "platform/StateStore.h"

namespace tarvane {

// How many runs the state folder keeps at most, and the bytes their files may take together;
// the oldest go first, the newest is always kept.
inline constexpr std::size_t kKeptRuns = 50;
inline constexpr std::uint64_t kKeptBytes = std::uint64_t{64} << 20;
// Records are flushed at least this often while a run or an undo goes on, so that a power cut
// loses the records of the last 100 ms at most (a rename and the clock's grain to spare).
inline constexpr std::uint64_t kFlushEveryMs = 80;

// What an undo would give back now: the run's folder and how many files it recorded renamed.
struct UndoOffer {
    Text folder;
    long long files = 0;
};

// One step of an undo: an entry the run may have renamed, the last renamed first, with the
// identity its record holds (none when the record is lost). An uncertain record is the last of
// a run cut short, stored before a rename that may not have happened.
struct UndoStep {
    std::uint32_t index = 0;
    std::optional<FileIdentity> renamed;
    bool certain = true;
};

struct UndoWork {
    std::vector<UndoStep> steps;
    // For a run cut short: entries from `from` on may have been renamed after the last record
    // that outlasted a power cut; an undo looks at them before anything else.
    bool lookPast = false;
    std::uint32_t from = 0;
};

// What is left to undo of a run as its journal reads.
UndoWork undoWork(const journal::Contents& contents);

class RunJournal;
class UndoJournal;

// The journal of one window. It knows the runs of every window and every earlier start, and
// remembers when a run of its own could not be journalled: it never offers to undo that run or
// any before it.
class Journal {
  public:
    explicit Journal(StateStore& store) : m_store(store) {}
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // The newest run that recorded a rename not undone yet, unless this window refuses it.
    // Throws Failure when the state folder cannot be read.
    std::optional<UndoOffer> offer();
    // That run, open and locked for its undo; nothing when there is none. Throws Failure when
    // the state folder cannot be read or another window holds the run.
    std::unique_ptr<UndoJournal> takeUndo();

  private:
    friend class RunJournal;
    struct RunFile {
        std::uint64_t number = 0;
        Text name;
        std::uint64_t bytes = 0;
    };
    // The journal's files in the state folder, newest first.
    std::vector<RunFile> runFiles();
    // Candidates for an undo, newest first, stopping at the runs this window refuses.
    std::vector<RunFile> undoCandidates();
    // A run of this window ended; `whole` when every part of its journal was written.
    void runEnded(std::uint64_t number, bool whole, bool renamed);
    // Removes the oldest runs beyond what is kept; a run open in another window stays.
    void prune() noexcept;

    StateStore& m_store;
    // Runs numbered up to here are refused, and with m_refuseAll every run is.
    std::uint64_t m_floor = 0;
    bool m_refuseAll = false;
    std::uint64_t m_newestSeen = 0;
    bool m_seenAny = false;
};

// The journal of one run, from its plan to its end. Nothing of it fails the run: where the
// journal cannot be written it records what it still can, and the window refuses the run.
class RunJournal final : public RenameWitness {
  public:
    // Writes the plan, flushed, before the run renames anything.
    RunJournal(Journal& journal, const journal::Plan& plan);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // The entry the next rename renames.
    void setEntry(std::uint32_t index) { m_index = index; }
    // Stores the entry's record; the first one is flushed too, so that a journal with no record
    // proves that the run renamed nothing.
    void aboutToRename(const FileIdentity& file) override;
    // After each rename: flushes when the clock says it is time.
    void tick();
    void end(const journal::RunEnd& end);

  private:
    void flush() noexcept;

    Journal& m_journal;
    StateStore& m_store;
    std::unique_ptr<StateFile> m_file;
    std::span<std::byte> m_bytes;
    journal::Layout m_layout;
    std::uint64_t m_number = 0;  // 0: no file was made
    std::uint64_t m_lastFlush = 0;
    std::uint32_t m_index = 0;
    bool m_whole = false;
    bool m_recorded = false;
    bool m_ended = false;
};

// A run open and locked for its undo: what its journal reads, and the undo's own records in it.
class UndoJournal {
  public:
    UndoJournal(StateStore& store, std::unique_ptr<StateFile> file, journal::Contents contents,
                std::span<std::byte> bytes);
    // Flushes what was stored and not flushed yet; the lock goes with the file.
    ~UndoJournal();
    UndoJournal(const UndoJournal&) = delete;
    UndoJournal& operator=(const UndoJournal&) = delete;

    const journal::Contents& contents() const { return m_contents; }
    // The entry has its old name again (given back now or found so); flushed by the clock.
    void givenBack(std::uint32_t index);
    // Every entry has its old name: the run is undone, durably.
    void finish();

  private:
    void flush() noexcept;

    StateStore& m_store;
    std::unique_ptr<StateFile> m_file;
    journal::Contents m_contents;
    std::span<std::byte> m_bytes;
    std::uint64_t m_lastFlush = 0;
    bool m_unflushed = false;
};

}  // namespace tarvane
