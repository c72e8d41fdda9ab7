// The runs' journal on the in-memory backend, through the real window: a kill at every call of a
// run or an undo, power cuts that lose what was not flushed, every call of the journal failing in
// turn, two windows at once, the runs a window refuses, and the files the state folder keeps.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "operations/JournalFormat.h"
#include "tests/unit/JournalFixture.h"

namespace tarvane {
namespace {

using model::Op;

const Text kPhotos = u"C:\\Photos\\";
const Text kFirst = u"C:\\First\\";

Text runFileName(long long number) {
    const Text digits = decimal(number);
    return u"run-" + Text(20 - digits.size(), u'0') + digits + u".journal";
}

// What a kill does: the process stops where it is; nothing it does afterwards reaches the machine.
std::function<void()> killing(Machine& machine) {
    return [&machine] {
        machine.failures.halt();
        machine.state.kill();
        throw Failure(u"killed");
    };
}

// How many calls of each operation `body` makes.
std::map<Op, long long> callsOf(const model::FailureSwitch& failures, std::span<const Op> ops,
                                const std::function<void()>& body) {
    std::map<Op, long long> before;
    for (Op op : ops) {
        before[op] = failures.calls(op);
    }
    body();
    std::map<Op, long long> made;
    for (Op op : ops) {
        made[op] = failures.calls(op) - before[op];
    }
    return made;
}

// Every file of the folder carries the identity it had before, under its old name or its old
// name + ".bak", and no other file is there.
void expectOldOrRenamed(const Tree& now, const Tree& before, const Text& folder) {
    std::map<std::uint64_t, Text> names;
    for (const model::File& file : before.at(folder)) {
        names[file.id] = file.name;
    }
    ASSERT_EQ(now.at(folder).size(), names.size());
    for (const model::File& file : now.at(folder)) {
        ASSERT_EQ(names.count(file.id), 1u) << utf8ForDisplay(file.name);
        EXPECT_TRUE(file.name == names[file.id] || file.name == names[file.id] + u".bak")
            << utf8ForDisplay(file.name);
    }
}

// The path an undo's report names, when it stopped for `what`; empty otherwise.
Text stoppedAt(const Text& status, TextView what) {
    const Text head = Text(texts::kUndoFailedPrefix) + Text(what) + texts::kUndoFailedBetween;
    if (status.rfind(head, 0) != 0 || status.back() != u')') {
        return Text();
    }
    return status.substr(head.size(), status.size() - head.size() - 1);
}

// Gives the file at `path` (an old name + ".bak") its old name, as a user mends by hand.
void mend(model::Files& files, const Text& path) {
    const std::size_t slash = path.rfind(u'\\');
    files.renameFile(path, path.substr(slash + 1, path.size() - slash - 1 - 4));
}

constexpr Op kRunOps[] = {Op::GetItem,     Op::HoldFolder,  Op::Rename,      Op::RenameCommit,
                          Op::FlushFolder, Op::StateList,   Op::StateCreate, Op::StateLock,
                          Op::StateWrite,  Op::StateExtend, Op::StateFlush,  Op::StateMap,
                          Op::StateOpen,   Op::StateRead,   Op::StateRemove};
constexpr Op kUndoOps[] = {Op::HoldFolder, Op::Rename,    Op::RenameCommit, Op::IdentifyFile,
                           Op::StateList,  Op::StateOpen, Op::StateRead,    Op::StateLock,
                           Op::StateMap,   Op::StateFlush};
constexpr Op kJournalOps[] = {Op::StateList,   Op::StateCreate, Op::StateLock, Op::StateWrite,
                              Op::StateExtend, Op::StateFlush,  Op::StateMap,  Op::StateOpen,
                              Op::StateRead,   Op::StateRemove};

// A machine with six files in C:\Photos and a window on it that has searched them.
struct Session {
    Session() {
        machine.files.addFolder(kPhotos, numberedFiles(6));
        before = machine.files.tree();
        window = std::make_unique<JournalWindow>(machine);
        window->search(u"C:\\Photos");
        window->toolkit.click(Opt_AddExt);
        window->toolkit.type(Txt_Ext, u"bak");
    }
    void run() { window->toolkit.click(Btn_Start); }
    // A new start of the program after the last one was killed or lost its power.
    JournalWindow& restart() {
        machine.failures.resume();
        machine.failures.resume();
        machine.state.restart();
        window = std::make_unique<JournalWindow>(machine);
        return *window;
    }
    Tree tree() const { return machine.files.tree(); }

    Machine machine;
    Tree before;
    std::unique_ptr<JournalWindow> window;
};

TEST(JournalKill, AKillAnywhereInARunLeavesWhatANewStartUndoesExactly) {
    std::map<Op, long long> calls;
    {
        Session reference;
        calls = callsOf(reference.machine.failures, kRunOps, [&] { reference.run(); });
        ASSERT_EQ(reference.window->status(), texts::kOperationDone);
    }
    int trials = 0;
    for (const auto& [op, count] : calls) {
        for (long long k = 1; k <= count; ++k) {
            SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(op) << " call " << k);
            Session s;
            s.machine.failures.runOn(op, k, killing(s.machine));
            s.run();
            const long long renamed = static_cast<long long>(s.machine.files.renames().size());
            JournalWindow& fresh = s.restart();
            fresh.undo();
            EXPECT_EQ(s.tree(), s.before);
            if (renamed > 0) {
                EXPECT_EQ(fresh.status(), undoDone(renamed));
            } else {
                EXPECT_TRUE(fresh.status() == texts::kNothingToUndo ||
                            fresh.status() == undoDone(0))
                    << utf8ForDisplay(fresh.status());
            }
            EXPECT_EQ(fresh.menu(), kNothingOffered);
            ++trials;
        }
    }
    EXPECT_GT(trials, 20);
}

TEST(JournalKill, AnUndoKilledAnywhereIsFinishedByTheNextOne) {
    std::map<Op, long long> calls;
    {
        Session reference;
        reference.run();
        calls = callsOf(reference.machine.failures, kUndoOps, [&] { reference.window->undo(); });
        ASSERT_EQ(reference.window->status(), undoDone(6));
    }
    for (const auto& [op, count] : calls) {
        for (long long k = 1; k <= count; ++k) {
            SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(op) << " call " << k);
            Session s;
            s.run();
            const std::size_t renames = s.machine.files.renames().size();
            s.machine.failures.runOn(op, k, killing(s.machine));
            s.window->undo();
            const long long given =
                static_cast<long long>(s.machine.files.renames().size() - renames);
            expectOldOrRenamed(s.tree(), s.before, kPhotos);
            JournalWindow& fresh = s.restart();
            fresh.undo();
            EXPECT_EQ(s.tree(), s.before);
            if (given < 6) {
                EXPECT_EQ(fresh.status(), undoDone(6 - given));
            } else {
                EXPECT_TRUE(fresh.status() == texts::kNothingToUndo ||
                            fresh.status() == undoDone(0))
                    << utf8ForDisplay(fresh.status());
            }
            EXPECT_EQ(fresh.menu(), kNothingOffered);
        }
    }
}

// Ten milliseconds pass at each reading of the clock: one reading for each renamed file.
TEST(JournalPowerCut, LosesTheRecordsOfTheLast100MsAtMostAndTheUndoStopsWhereNoneProvesARename) {
    constexpr int kFiles = 60;
    int stopped = 0;
    for (int cut : {1, 2, 3, 9, 25, 47, 60, 61}) {
        SCOPED_TRACE(cut);
        Machine machine;
        machine.files.addFolder(kPhotos, numberedFiles(kFiles));
        machine.state.setClockStep(10);
        const Tree before = machine.files.tree();
        auto window = std::make_unique<JournalWindow>(machine);
        // The power goes just before the cut-th rename (61: when the folder is flushed at the end).
        machine.failures.runOn(cut <= kFiles ? Op::Rename : Op::FlushFolder,
                               cut <= kFiles ? cut : 1, [&] {
                                   machine.failures.halt();
                                   machine.state.powerCut();
                                   throw Failure(u"power cut");
                               });
        window->addExtension(u"C:\\Photos", u"bak");
        const int renamed = std::min(cut - 1, kFiles);
        machine.failures.resume();
        machine.state.restart();
        window = std::make_unique<JournalWindow>(machine);

        ASSERT_EQ(machine.state.names().size(), 1u);
        const auto contents =
            journal::readJournal(*machine.state.contents(machine.state.names()[0]));
        ASSERT_TRUE(contents.has_value());
        int recorded = 0;
        while (recorded < kFiles && contents->records[static_cast<std::size_t>(recorded)]) {
            ++recorded;
        }
        const int lost = std::max(0, renamed - recorded);
        EXPECT_LE(lost * 10, 100);
        // The first record is flushed before the first rename.
        EXPECT_GE(recorded, std::min(renamed, 1));

        const Tree cutTree = machine.files.tree();
        window->undo();
        if (lost == 0) {
            EXPECT_EQ(machine.files.tree(), before);
            continue;
        }
        const Text newest = kPhotos + u"f" + decimal(renamed - 1) + u".txt.bak";
        EXPECT_EQ(window->status(), undoFailed(texts::kRecordLost, newest));
        EXPECT_EQ(machine.files.tree(), cutTree);
        ++stopped;
        // Mended by hand, the lost ones; then the undo gives back the rest.
        for (int i = recorded; i < renamed; ++i) {
            mend(machine.files, kPhotos + u"f" + decimal(i) + u".txt.bak");
        }
        window->undo();
        EXPECT_EQ(window->status(), undoDone(recorded));
        EXPECT_EQ(machine.files.tree(), before);
    }
    EXPECT_GT(stopped, 0);
}

// The system wrote some of what was not flushed before the power went, page by page: records may
// outlast it after a gap, and the end without them. Whatever it kept, no undo renames a file
// that no record proves, and mending what each undo names leads back to every old name.
TEST(JournalPowerCut, WhateverPagesOutlastItNoUndoRenamesAFileItCannotProve) {
    constexpr int kFiles = 400;  // a table of four pages
    int mended = 0;
    for (std::uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        Machine machine;
        machine.files.addFolder(kPhotos, numberedFiles(kFiles));
        machine.state.setClockStep(1);
        const Tree before = machine.files.tree();
        auto window = std::make_unique<JournalWindow>(machine);
        const long long cut = 1 + static_cast<long long>(seed * 97 % (kFiles + 1));
        machine.failures.runOn(cut <= kFiles ? Op::Rename : Op::FlushFolder,
                               cut <= kFiles ? cut : 1, [&] {
                                   machine.failures.halt();
                                   machine.state.powerCutKeeping(seed);
                                   throw Failure(u"power cut");
                               });
        window->addExtension(u"C:\\Photos", u"bak");
        machine.failures.resume();
        machine.state.restart();
        window = std::make_unique<JournalWindow>(machine);
        const std::size_t runRenames = machine.files.renames().size();
        for (int attempt = 0; attempt < kFiles + 2; ++attempt) {
            window->undo();
            expectOldOrRenamed(machine.files.tree(), before, kPhotos);
            const Text lost = stoppedAt(window->status(), texts::kRecordLost);
            if (lost.empty()) {
                break;
            }
            mend(machine.files, lost);
            ++mended;
        }
        EXPECT_EQ(machine.files.tree(), before) << utf8ForDisplay(window->status());
        // Each rename of the undoes reversed one of the run.
        std::set<std::pair<Text, Text>> ofTheRun;
        for (std::size_t i = 0; i < runRenames; ++i) {
            ofTheRun.insert({machine.files.renames()[i].from, machine.files.renames()[i].to});
        }
        for (std::size_t i = runRenames; i < machine.files.renames().size(); ++i) {
            const model::Rename& back = machine.files.renames()[i];
            EXPECT_EQ(ofTheRun.count({back.to, back.from}), 1u) << utf8ForDisplay(back.from);
        }
    }
    EXPECT_GT(mended, 0);
}

// Each call of the journal fails in turn (a full disk), in a run that follows a first run of the
// same window: the run does and shows what it does without a journal; the window then undoes it
// whole or refuses it and the run before it; a new start undoes a run whole or not at all.
TEST(JournalFaults, EveryCallOfTheJournalFailingInTurnLeavesTheRunAsItIs) {
    auto prepare = [](Machine& machine, JournalWindow& window) {
        machine.files.addFolder(kFirst, numberedFiles(3));
        machine.files.addFolder(kPhotos, numberedFiles(6));
        const Tree original = machine.files.tree();
        window.addExtension(u"C:\\First", u"bak");
        window.search(u"C:\\Photos");
        return original;
    };
    std::map<Op, long long> calls;
    {
        Machine machine;
        JournalWindow window(machine);
        prepare(machine, window);
        calls = callsOf(machine.failures, kJournalOps, [&] { window.toolkit.click(Btn_Start); });
    }
    int refused = 0, undone = 0;
    for (const auto& [op, count] : calls) {
        for (long long k = 1; k <= count; ++k) {
            SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(op) << " call " << k);
            Machine machine;
            auto window = std::make_unique<JournalWindow>(machine);
            const Tree original = prepare(machine, *window);
            const Tree before = machine.files.tree();
            machine.failures.failOn(op, k, model::kDiskFull);
            const std::size_t statuses = window->statuses();
            window->toolkit.click(Btn_Start);
            EXPECT_EQ(window->statusSince(statuses),
                      (std::vector<Text>{texts::kPleaseWait, texts::kOperationDone}));
            EXPECT_EQ(window->toolkit.control(Txt_Path).text, kPhotos);
            const Tree renamed = renamedIn(before, kPhotos, 0, 6, u"bak");
            ASSERT_EQ(machine.files.tree(), renamed);

            const MenuItem offered = window->menu();
            window->undo();
            if (window->status() == undoDone(6)) {
                ++undone;
                EXPECT_EQ(offered, offering(kPhotos, 6));
                EXPECT_EQ(machine.files.tree(), before);
                window->undo();
                EXPECT_EQ(window->status(), undoDone(3));
            } else {
                ++refused;
                EXPECT_EQ(offered, kNothingOffered);
                EXPECT_EQ(window->status(), texts::kNothingToUndo);
                EXPECT_EQ(machine.files.tree(), renamed);
            }

            window = std::make_unique<JournalWindow>(machine);
            for (int attempt = 0; attempt < 3 && window->status() != texts::kNothingToUndo;
                 ++attempt) {
                window->undo();
                expectOldOrRenamed(machine.files.tree(), before, kPhotos);
            }
            EXPECT_EQ(window->status(), texts::kNothingToUndo);
            const Tree now = machine.files.tree();
            EXPECT_EQ(now.at(kFirst), original.at(kFirst));
            EXPECT_TRUE(now.at(kPhotos) == original.at(kPhotos) ||
                        now.at(kPhotos) == renamed.at(kPhotos));
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(undone, 0);
}

TEST(JournalFaults, AnUndoWhoseOwnCallsFailRenamesOnlyWhatItProvesAndIsFinishedLater) {
    std::map<Op, long long> calls;
    {
        Session reference;
        reference.run();
        calls = callsOf(reference.machine.failures, kUndoOps, [&] { reference.window->undo(); });
    }
    for (const auto& [op, count] : calls) {
        for (long long k = 1; k <= count; ++k) {
            SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(op) << " call " << k);
            Session s;
            s.run();
            s.machine.failures.failOn(op, k, model::kDiskFull);
            s.window->undo();
            expectOldOrRenamed(s.tree(), s.before, kPhotos);
            const Text& status = s.window->status();
            EXPECT_TRUE(status.rfind(texts::kUndoDonePrefix, 0) == 0 ||
                        status.rfind(texts::kUndoFailedPrefix, 0) == 0)
                << utf8ForDisplay(status);
            for (int attempt = 0; attempt < 2 && s.tree() != s.before; ++attempt) {
                s.window->undo();
            }
            EXPECT_EQ(s.tree(), s.before);
        }
    }
}

TEST(JournalWindows, AnUndoHoldsItsRunSoThatAnotherWindowCannotReverseItToo) {
    Session s;
    s.run();
    JournalWindow other(s.machine);
    s.machine.failures.runOn(Op::Rename, 3, [&] { other.undo(); });
    s.window->undo();
    EXPECT_EQ(other.status(), undoFailed(texts::kUndoBusy, kPhotos));
    EXPECT_EQ(s.window->status(), undoDone(6));
    EXPECT_EQ(s.tree(), s.before);
    other.undo();
    EXPECT_EQ(other.status(), texts::kNothingToUndo);
}

TEST(JournalWindows, ARunStillGoingInAnotherWindowIsNotUndone) {
    Session s;
    JournalWindow other(s.machine);
    s.machine.failures.runOn(Op::Rename, 3, [&] { other.undo(); });
    s.run();
    EXPECT_EQ(other.status(), undoFailed(texts::kUndoBusy, kPhotos));
    EXPECT_EQ(s.window->status(), texts::kOperationDone);
    EXPECT_EQ(s.tree(), renamedIn(s.before, kPhotos, 0, 6, u"bak"));
}

TEST(JournalWindows, EachRunHasAJournalOfItsOwnAndTheNewestIsUndoneFirst) {
    Session s;
    s.machine.files.addFolder(kFirst, numberedFiles(2));
    JournalWindow other(s.machine);
    s.run();
    other.addExtension(u"C:\\First", u"x");
    EXPECT_EQ(s.machine.state.names(), (std::vector<Text>{runFileName(1), runFileName(2)}));
    EXPECT_EQ(s.window->menu(), offering(kFirst, 2));
    s.window->undo();
    EXPECT_EQ(s.window->status(), undoDone(2));
    EXPECT_EQ(other.menu(), offering(kPhotos, 6));
    other.undo();
    EXPECT_EQ(other.status(), undoDone(6));
}

TEST(JournalUnrecorded, AWindowNeverUndoesPastARunItCouldNotJournal) {
    Machine machine;
    machine.files.addFolder(kFirst, numberedFiles(2));
    machine.files.addFolder(kPhotos, numberedFiles(3));
    machine.files.addFolder(u"C:\\Third\\", numberedFiles(4));
    JournalWindow window(machine);
    window.addExtension(u"C:\\First", u"bak");
    machine.state.setReadOnly(true);
    window.addExtension(u"C:\\Photos", u"bak");
    EXPECT_EQ(window.status(), texts::kOperationDone);
    EXPECT_EQ(window.menu(), kNothingOffered);
    const Tree afterTwo = machine.files.tree();
    window.undo();
    EXPECT_EQ(window.status(), texts::kNothingToUndo);
    EXPECT_EQ(machine.files.tree(), afterTwo);

    // A later run that is journalled can be undone; the ones before the unrecorded one cannot.
    machine.state.setReadOnly(false);
    window.addExtension(u"C:\\Third", u"bak");
    EXPECT_EQ(window.menu(), offering(u"C:\\Third\\", 4));
    window.undo();
    EXPECT_EQ(window.status(), undoDone(4));
    window.undo();
    EXPECT_EQ(window.status(), texts::kNothingToUndo);
    EXPECT_EQ(machine.files.tree(), afterTwo);

    // Another start knows nothing of the unrecorded run.
    JournalWindow other(machine);
    other.undo();
    EXPECT_EQ(other.status(), undoDone(2));
}

TEST(JournalUnrecorded, AWindowThatCouldNotEvenListTheStateFolderRefusesEveryEarlierRun) {
    Machine machine;
    machine.files.addFolder(kFirst, numberedFiles(2));
    machine.files.addFolder(kPhotos, numberedFiles(3));
    {
        JournalWindow earlier(machine);
        earlier.addExtension(u"C:\\First", u"bak");
    }
    JournalWindow window(machine);
    window.search(u"C:\\Photos");
    window.toolkit.click(Opt_AddExt);
    window.toolkit.type(Txt_Ext, u"bak");
    machine.failures.failOn(Op::StateList, 1, model::kAccessDenied);
    window.toolkit.click(Btn_Start);
    EXPECT_EQ(window.status(), texts::kOperationDone);
    window.undo();
    EXPECT_EQ(window.status(), texts::kNothingToUndo);
    window.addExtension(u"C:\\Photos", u"x");
    window.undo();
    EXPECT_EQ(window.status(), undoDone(3));
    window.undo();
    EXPECT_EQ(window.status(), texts::kNothingToUndo);
}

TEST(JournalFiles, TheNewestFiftyRunsAreKeptAndOtherFilesLeftAlone) {
    Session s;
    for (long long n = 1; n <= 60; ++n) {
        s.machine.state.setContents(runFileName(n), std::vector<std::byte>(100));
    }
    for (const char16_t* other :
         {u"notes.txt", u"run-1.journal", u"run-0000000000000000000x.journal"}) {
        s.machine.state.setContents(other, {});
    }
    s.run();
    std::vector<Text> expected{u"notes.txt", u"run-0000000000000000000x.journal"};
    for (long long n = 12; n <= 61; ++n) {
        expected.push_back(runFileName(n));
    }
    expected.push_back(u"run-1.journal");
    EXPECT_EQ(s.machine.state.names(), expected);
}

TEST(JournalFiles, FewerAreKeptPast64MiBAndOneHeldElsewhereStays) {
    Session s;
    for (long long n = 1; n <= 40; ++n) {
        s.machine.state.setContents(runFileName(n), std::vector<std::byte>(std::size_t{2} << 20));
    }
    // Another window has the oldest open and locked.
    const std::unique_ptr<StateFile> held = s.machine.state.open(runFileName(1));
    ASSERT_TRUE(held->tryLock());
    s.run();
    // The new run, and the newest 31 of 2 MiB beside it: a 32nd would pass 64 MiB.
    std::vector<Text> expected{runFileName(1)};
    for (long long n = 10; n <= 41; ++n) {
        expected.push_back(runFileName(n));
    }
    EXPECT_EQ(s.machine.state.names(), expected);
}

TEST(JournalFiles, ARunTakesTheNumberAfterTheNewestOrTheNextFreeOne) {
    Session s;
    s.machine.state.setContents(runFileName(7), {});
    // Another window takes number 8 between this run's look at the folder and its creation.
    s.machine.failures.runOn(Op::StateCreate, 1,
                             [&] { s.machine.state.setContents(runFileName(8), {}); });
    s.run();
    EXPECT_EQ(s.machine.state.names(),
              (std::vector<Text>{runFileName(7), runFileName(8), runFileName(9)}));
    const auto contents = journal::readJournal(*s.machine.state.contents(runFileName(9)));
    ASSERT_TRUE(contents.has_value());
    EXPECT_EQ(contents->plan.folder, kPhotos);
    EXPECT_EQ(contents->plan.names.size(), 6u);
    EXPECT_EQ(contents->end, (journal::RunEnd{journal::Outcome::Done, 6}));
}

}  // namespace
}  // namespace tarvane
