// The runs' files in the state folder: their names and numbers, the writer of a run, the reader
// that finds the run an undo reverses, and the pruning of old runs.
#include "operations/Journal.h"

#include <algorithm>
#include <atomic>

#include "base/Failure.h"
#include "base/Texts.h"

namespace tarvane {

namespace {

constexpr TextView kRunPrefix = u"run-";
constexpr TextView kRunSuffix = u".journal";
constexpr std::size_t kNumberDigits = 20;
// A file this large is not a run's: a run of 32,767 names of 255 units takes 18 MB.
constexpr std::uint64_t kLargestRun = std::uint64_t{1} << 30;

// "run-00000000000000000042.journal": the number sorts the runs, newest last.
Text runName(std::uint64_t number) {
    Text digits = decimal(static_cast<long long>(number));
    return Text(kRunPrefix) + Text(kNumberDigits - digits.size(), u'0') + digits + Text(kRunSuffix);
}

std::optional<std::uint64_t> runNumber(TextView name) {
    if (name.size() != kRunPrefix.size() + kNumberDigits + kRunSuffix.size() ||
        name.substr(0, kRunPrefix.size()) != kRunPrefix ||
        name.substr(kRunPrefix.size() + kNumberDigits) != kRunSuffix) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (char16_t unit : name.substr(kRunPrefix.size(), kNumberDigits)) {
        if (unit < u'0' || unit > u'9' || number > (~std::uint64_t{0} - 9) / 10) {
            return std::nullopt;
        }
        number = number * 10 + (unit - u'0');
    }
    return number == 0 ? std::nullopt : std::optional(number);
}

// The file's bytes as far as they can be read now: the head alone when its undo has ended.
std::optional<journal::Contents> readRun(StateFile& file) {
    std::vector<std::byte> bytes(journal::kPlanAt);
    bytes.resize(file.read(0, bytes));
    const std::optional<journal::Layout> layout = journal::readHeader(bytes);
    if (!layout || journal::readUndoEnd(bytes)) {
        return std::nullopt;
    }
    const std::uint64_t size = file.size();
    if (size > kLargestRun) {
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(std::min(size, layout->fileBytes())));
    bytes.resize(file.read(0, bytes));
    return journal::readJournal(bytes);
}

long long recordedSteps(const UndoWork& work) {
    return std::count_if(work.steps.begin(), work.steps.end(),
                         [](const UndoStep& step) { return step.renamed.has_value(); });
}

}  // namespace

UndoWork undoWork(const journal::Contents& contents) {
    UndoWork work;
    if (contents.undoEnded) {
        return work;
    }
    const std::uint32_t entries = contents.layout.entries;
    std::uint32_t bound = 0;
    std::optional<std::uint32_t> uncertain;
    if (contents.end) {
        bound = contents.end->at;
    } else {
        for (std::uint32_t i = entries; i-- > 0;) {
            if (contents.records[i]) {
                bound = i + 1;
                uncertain = i;
                break;
            }
        }
        work.lookPast = true;
        work.from = bound;
    }
    for (std::uint32_t i = bound; i-- > 0;) {
        if (!contents.undone[i]) {
            work.steps.push_back({i, contents.records[i], uncertain != i});
        }
    }
    return work;
}

std::vector<Journal::RunFile> Journal::runFiles() {
    std::vector<RunFile> runs;
    for (StateFileInfo& file : m_store.list()) {
        if (const std::optional<std::uint64_t> number = runNumber(file.name)) {
            runs.push_back({*number, std::move(file.name), file.bytes});
        }
    }
    std::sort(runs.begin(), runs.end(),
              [](const RunFile& a, const RunFile& b) { return a.number > b.number; });
    m_seenAny = true;
    if (!runs.empty()) {
        m_newestSeen = std::max(m_newestSeen, runs.front().number);
    }
    return runs;
}

std::vector<Journal::RunFile> Journal::undoCandidates() {
    if (m_refuseAll) {
        return {};
    }
    std::vector<RunFile> runs = runFiles();
    std::erase_if(runs, [&](const RunFile& run) { return run.number <= m_floor; });
    return runs;
}

std::optional<UndoOffer> Journal::offer() {
    for (const RunFile& run : undoCandidates()) {
        const std::unique_ptr<StateFile> file = m_store.open(run.name);
        const std::optional<journal::Contents> contents = readRun(*file);
        if (!contents) {
            continue;
        }
        if (const long long files = recordedSteps(undoWork(*contents)); files > 0) {
            return UndoOffer{contents->plan.folder, files};
        }
    }
    return std::nullopt;
}

std::unique_ptr<UndoJournal> Journal::takeUndo() {
    for (const RunFile& run : undoCandidates()) {
        std::unique_ptr<StateFile> file = m_store.open(run.name);
        std::optional<journal::Contents> contents = readRun(*file);
        if (!contents || recordedSteps(undoWork(*contents)) == 0) {
            continue;
        }
        if (!file->tryLock()) {
            throw Failure(Text(texts::kUndoBusy) + texts::kUndoFailedBetween +
                          contents->plan.folder);
        }
        // Read again now that the run is this undo's alone.
        contents = readRun(*file);
        if (!contents || recordedSteps(undoWork(*contents)) == 0) {
            continue;
        }
        // Without a mapping the undo still proves each file it gives back; it only cannot
        // record its progress.
        std::span<std::byte> bytes;
        try {
            bytes = file->map(
                static_cast<std::size_t>(std::min(file->size(), contents->layout.fileBytes())));
        } catch (const Failure&) {
        }
        return std::make_unique<UndoJournal>(m_store, std::move(file), std::move(*contents), bytes);
    }
    return nullptr;
}

void Journal::runEnded(std::uint64_t number, bool whole, bool renamed) {
    if (whole) {
        // This window's first run journalled after one that was not: what came before stays
        // out of reach.
        if (m_refuseAll) {
            m_refuseAll = false;
            m_floor = std::max(m_floor, number - 1);
        }
        return;
    }
    if (!renamed) {
        return;
    }
    if (number != 0) {
        m_floor = std::max(m_floor, number);
    } else if (m_seenAny) {
        m_floor = std::max(m_floor, m_newestSeen);
    } else {
        m_refuseAll = true;
    }
}

void Journal::prune() noexcept {
    try {
        std::uint64_t bytes = 0;
        std::size_t kept = 0;
        bool keeping = true;
        for (const RunFile& run : runFiles()) {
            keeping =
                keeping && (kept == 0 || (kept < kKeptRuns && bytes + run.bytes <= kKeptBytes));
            if (keeping) {
                ++kept;
                bytes += run.bytes;
                continue;
            }
            try {
                // Removed while locked here, so that no undo or run of another window has it.
                const std::unique_ptr<StateFile> file = m_store.open(run.name);
                if (file->tryLock()) {
                    m_store.remove(run.name);
                }
            } catch (...) {
            }
        }
    } catch (...) {
    }
}

RunJournal::RunJournal(Journal& journal, const journal::Plan& plan)
    : m_journal(journal), m_store(journal.m_store), m_layout(journal::layoutOf(plan)) {
    if (plan.names.size() == 0) {
        return;  // nothing to rename, nothing to journal
    }
    try {
        const std::vector<Journal::RunFile> runs = journal.runFiles();
        std::uint64_t number = runs.empty() ? 1 : runs.front().number + 1;
        // Another window may take the same number at the same moment: the next one then.
        for (int attempt = 0; attempt < 64 && !m_file; ++attempt, ++number) {
            m_file = m_store.create(runName(number));
            if (m_file) {
                m_number = number;
            }
        }
        if (!m_file || !m_file->tryLock()) {
            return;
        }
        m_file->write(0, journal::encodeStart(plan));
        m_file->extend(m_layout.fileBytes());
        bool flushed = true;
        try {
            m_file->flush();
        } catch (...) {
            flushed = false;
        }
        m_bytes = m_file->map(static_cast<std::size_t>(m_layout.fileBytes()));
        m_whole = flushed;
        m_lastFlush = m_store.milliseconds();
    } catch (...) {
        m_whole = false;
    }
}

RunJournal::~RunJournal() {
    if (!m_ended) {
        m_journal.runEnded(m_number, false, true);
    }
}

void RunJournal::aboutToRename(const FileIdentity& file) {
    if (m_bytes.empty()) {
        return;
    }
    journal::storeRecord(m_bytes, m_layout, m_index, file);
    // The record is in the file's pages before the rename's system call, which a kill cannot
    // undo: nothing may move the stores past the call.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!m_recorded) {
        m_recorded = true;
        flush();
    }
}

void RunJournal::tick() {
    if (m_whole && m_store.milliseconds() - m_lastFlush >= kFlushEveryMs) {
        flush();
    }
}

void RunJournal::flush() noexcept {
    if (!m_whole) {
        return;
    }
    try {
        m_lastFlush = m_store.milliseconds();
        m_file->flush();
    } catch (...) {
        m_whole = false;
    }
}

void RunJournal::end(const journal::RunEnd& end) {
    m_ended = true;
    if (!m_bytes.empty()) {
        // The records first: an end on disk says that every record before it is there too.
        flush();
        journal::storeRunEnd(m_bytes, end);
        flush();
    }
    const bool whole = m_whole && !m_bytes.empty();
    m_journal.runEnded(m_number, whole, end.at > 0);
    if (m_file && !whole && !m_recorded) {
        // A plan without records would read as a run that renamed nothing.
        try {
            m_store.remove(runName(m_number));
        } catch (...) {
        }
    }
    m_bytes = {};
    m_file.reset();
    m_journal.prune();
}

UndoJournal::UndoJournal(StateStore& store, std::unique_ptr<StateFile> file,
                         journal::Contents contents, std::span<std::byte> bytes)
    : m_store(store),
      m_file(std::move(file)),
      m_contents(std::move(contents)),
      m_bytes(bytes),
      m_lastFlush(store.milliseconds()) {}

UndoJournal::~UndoJournal() {
    if (m_unflushed) {
        flush();
    }
}

void UndoJournal::givenBack(std::uint32_t index) {
    if (m_bytes.empty()) {
        return;
    }
    journal::storeUndone(m_bytes, m_contents.layout, index);
    m_unflushed = true;
    if (m_store.milliseconds() - m_lastFlush >= kFlushEveryMs) {
        flush();
    }
}

void UndoJournal::finish() {
    if (m_bytes.empty()) {
        return;
    }
    flush();
    journal::storeUndoEnd(m_bytes);
    m_unflushed = true;
    flush();
}

void UndoJournal::flush() noexcept {
    try {
        m_lastFlush = m_store.milliseconds();
        m_unflushed = false;
        m_file->flush();
    } catch (...) {
    }
}

}  // namespace tarvane
