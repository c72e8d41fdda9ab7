// The undo of add-extension runs on the in-memory backend: what it gives back and in which order,
// the list's menu item, the runs it takes across windows and starts, and each file it refuses.
#include <gtest/gtest.h>

#include "tests/unit/JournalFixture.h"

namespace tarvane {
namespace {

const Text kPhotos = u"C:\\Photos\\";

class Undo : public ::testing::Test {
  protected:
    void SetUp() override { machine.files.addFolder(kPhotos, numberedFiles(5)); }
    Tree tree() const { return machine.files.tree(); }

    Machine machine;
};

TEST_F(Undo, GivesEveryFileItsNameBackLastRenamedFirstAndLeavesTheWindowAlone) {
    const Tree before = tree();
    JournalWindow window(machine);
    EXPECT_EQ(window.menu(), kNothingOffered);
    window.addExtension(u"C:\\Photos", u"bak");
    ASSERT_EQ(window.status(), texts::kOperationDone);
    ASSERT_EQ(tree(), renamedIn(before, kPhotos, 0, 5, u"bak"));
    EXPECT_EQ(window.menu(), offering(kPhotos, 5));

    const Text path = window.toolkit.control(Txt_Path).text;
    const std::vector<Text> listed = window.toolkit.control(Lst_Result).items;
    const std::size_t renames = machine.files.renames().size();
    const std::size_t statuses = window.statuses();
    const long long pumps = window.toolkit.pumps();
    bool eventRan = false;
    window.toolkit.post([&] { eventRan = true; });
    window.undo();

    EXPECT_EQ(window.statusSince(statuses), (std::vector<Text>{texts::kPleaseWait, undoDone(5)}));
    EXPECT_EQ(tree(), before);
    std::vector<model::Rename> backwards;
    for (int i = 4; i >= 0; --i) {
        const Text name = kPhotos + u"f" + decimal(i) + u".txt";
        backwards.push_back({name + u".bak", name});
    }
    EXPECT_EQ(std::vector<model::Rename>(
                  machine.files.renames().begin() + static_cast<std::ptrdiff_t>(renames),
                  machine.files.renames().end()),
              backwards);
    // "请稍后..." reached the screen before the first file went back, and no event ran.
    ASSERT_FALSE(window.toolkit.heldShowings().empty());
    EXPECT_EQ(window.toolkit.heldShowings().back().labels.at(lbl_State), texts::kPleaseWait);
    EXPECT_EQ(window.toolkit.pumps(), pumps);
    EXPECT_FALSE(eventRan);
    EXPECT_EQ(window.toolkit.control(Txt_Path).text, path);
    EXPECT_EQ(window.toolkit.control(Lst_Result).items, listed);
    EXPECT_EQ(machine.files.heldFolders(), 0);
    EXPECT_EQ(machine.state.openFiles(), 0);

    EXPECT_EQ(window.menu(), kNothingOffered);
    const std::size_t again = window.statuses();
    window.undo();
    EXPECT_EQ(window.statusSince(again), std::vector<Text>{texts::kNothingToUndo});
    EXPECT_EQ(tree(), before);
}

// The user undoes a run with the wrong extension and runs again over the same list: the files
// the undo gave back stand for the listed names again.
TEST_F(Undo, AfterAnUndoTheSameListRunsAgain) {
    const Tree before = tree();
    JournalWindow window(machine);
    window.addExtension(u"C:\\Photos", u"bka");
    ASSERT_EQ(window.status(), texts::kOperationDone);
    window.undo();
    ASSERT_EQ(window.status(), undoDone(5));
    window.toolkit.type(Txt_Ext, u"bak");
    window.toolkit.click(Btn_Start);
    EXPECT_EQ(window.status(), texts::kOperationDone);
    EXPECT_EQ(tree(), renamedIn(before, kPhotos, 0, 5, u"bak"));
}

TEST_F(Undo, NothingToUndoWhenNoRunRenamedAFile) {
    JournalWindow window(machine);
    const std::size_t statuses = window.statuses();
    window.undo();
    EXPECT_EQ(window.statusSince(statuses), std::vector<Text>{texts::kNothingToUndo});

    // A run that stops at its first file renamed nothing: there is nothing of it to undo.
    const Tree before = tree();
    machine.files.addFile(kPhotos, {u"f0.txt.bak"});
    window.addExtension(u"C:\\Photos", u"bak");
    ASSERT_EQ(window.status(), texts::kOperationFailed);
    EXPECT_EQ(window.menu(), kNothingOffered);
    const std::size_t renames = machine.files.renames().size();
    window.undo();
    EXPECT_EQ(window.status(), texts::kNothingToUndo);
    EXPECT_EQ(machine.files.renames().size(), renames);
}

TEST_F(Undo, ARunThatFailedOrStoppedMidwayIsUndoneAsFarAsItGot) {
    const struct {
        const char* what;
        model::Op op;  // fails at its third call in the run
    } cases[] = {
        {"the third rename failed", model::Op::Rename},
        {"the third entry could not be read", model::Op::GetItem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Machine fresh;
        fresh.files.addFolder(kPhotos, numberedFiles(5));
        const Tree before = fresh.files.tree();
        JournalWindow window(fresh);
        window.search(u"C:\\Photos");
        window.toolkit.click(Opt_AddExt);
        window.toolkit.type(Txt_Ext, u"bak");
        fresh.failures.failOn(c.op, 3);
        window.toolkit.click(Btn_Start);
        ASSERT_EQ(window.status(), texts::kOperationFailed);
        ASSERT_EQ(fresh.files.tree(), renamedIn(before, kPhotos, 0, 2, u"bak"));
        EXPECT_EQ(window.menu(), offering(kPhotos, 2));
        window.undo();
        EXPECT_EQ(window.status(), undoDone(2));
        EXPECT_EQ(fresh.files.tree(), before);
    }
}

TEST_F(Undo, TakesTheNewestRunFirstAcrossWindowsAndStarts) {
    machine.files.addFolder(u"C:\\Other\\", numberedFiles(2));
    const Tree beforeOther = tree();
    {
        JournalWindow first(machine);
        first.addExtension(u"C:\\Photos", u"bak");
        ASSERT_EQ(first.status(), texts::kOperationDone);
    }
    {
        // Another start renames the same files again, then a third folder.
        JournalWindow second(machine);
        second.addExtension(u"C:\\Photos", u"old");
        ASSERT_EQ(second.status(), texts::kOperationDone);
        second.addExtension(u"C:\\Other", u"x");
        ASSERT_EQ(second.status(), texts::kOperationDone);
    }
    const Tree afterBak = renamedIn(beforeOther, kPhotos, 0, 5, u"bak");
    JournalWindow third(machine);
    EXPECT_EQ(third.menu(), offering(u"C:\\Other\\", 2));
    third.undo();
    EXPECT_EQ(third.status(), undoDone(2));
    EXPECT_EQ(tree(), renamedIn(afterBak, kPhotos, 0, 5, u"old"));
    EXPECT_EQ(third.menu(), offering(kPhotos, 5));
    third.undo();
    EXPECT_EQ(third.status(), undoDone(5));
    EXPECT_EQ(tree(), afterBak);
    third.undo();
    EXPECT_EQ(third.status(), undoDone(5));
    EXPECT_EQ(tree(), beforeOther);
    EXPECT_EQ(third.menu(), kNothingOffered);
}

// Another program changes the third file after the run; the undo gives back the fifth and the
// fourth, stops at the third and touches neither it nor the two before it.
TEST_F(Undo, AFileThatCannotGoBackStopsTheUndoThereAndASecondUndoGoesOnFromIt) {
    const Text renamedThird = kPhotos + u"f2.txt.bak";
    const struct {
        const char* what;
        std::function<void(model::Files&)> change;
        const char16_t* reason;
        std::function<void(model::Files&)> mend;  // nothing: it cannot be mended
    } cases[] = {
        {"renamed again", [&](model::Files& f) { f.renameFile(renamedThird, u"elsewhere.txt"); },
         texts::kRenamedFileGone,
         [&](model::Files& f) { f.renameFile(kPhotos + u"elsewhere.txt", u"f2.txt.bak"); }},
        {"removed",
         [&](model::Files& f) { f.removeFile(renamedThird); },
         texts::kRenamedFileGone,
         {}},
        {"another file put at its new name",
         [&](model::Files& f) {
             f.removeFile(renamedThird);
             f.addFile(kPhotos, {u"f2.txt.bak", 0, "another"});
         },
         texts::kNotTheRenamedFile,
         {}},
        {"a file created at its old name",
         [&](model::Files& f) {
             f.addFile(kPhotos, {u"f2.txt", 0, "new"});
         },
         texts::kOldNameTaken, [&](model::Files& f) { f.removeFile(kPhotos + u"f2.txt"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Machine fresh;
        fresh.files.addFolder(kPhotos, numberedFiles(5));
        const Tree before = fresh.files.tree();
        JournalWindow window(fresh);
        window.addExtension(u"C:\\Photos", u"bak");
        ASSERT_EQ(window.status(), texts::kOperationDone);
        c.change(fresh.files);
        const Tree changed = fresh.files.tree();

        window.undo();
        EXPECT_EQ(window.status(), undoFailed(c.reason, renamedThird));
        Tree expected = changed;
        for (model::File& file : expected.at(kPhotos)) {
            if (file.name == u"f3.txt.bak" || file.name == u"f4.txt.bak") {
                file.name.resize(6);
            }
        }
        EXPECT_EQ(fresh.files.tree(), expected);
        // The run stays to be undone: its three files not given back yet.
        EXPECT_EQ(window.menu(), offering(kPhotos, 3));

        if (c.mend) {
            c.mend(fresh.files);
            window.undo();
            EXPECT_EQ(window.status(), undoDone(3));
            EXPECT_EQ(fresh.files.tree(), before);
            EXPECT_EQ(window.menu(), kNothingOffered);
        }
    }
}

// Two identities name one file when volume and number agree and, where both know a birth time,
// the birth times too: an unknown birth on either side (a file system without birth times, a
// Windows file ID, a journal of version 1) leaves the comparison to volume and number.
TEST(FileIdentities, NameOneFileByVolumeNumberAndBirthWhereBothKnowIt) {
    const FileIdentity born{1, 7, 1'700'000'000, 5};
    const struct {
        FileIdentity other;
        bool same;
    } cases[] = {
        {{1, 7, 1'700'000'000, 5}, true},
        {{1, 7}, true},
        {{1, 7, 1'700'000'000, 6}, false},
        {{1, 7, 1'700'000'001, 5}, false},
        {{1, 7, 0, 5}, false},  // born at 0 s 5 ns: known, and
                                // another time
        {{2, 7, 1'700'000'000, 5}, false},
        {{1, 8}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.other.volume << " " << c.other.object << " "
                                        << c.other.birthSeconds << " " << c.other.birthNanoseconds);
        EXPECT_EQ(sameFile(born, c.other), c.same);
        EXPECT_EQ(sameFile(c.other, born), c.same);
    }
    EXPECT_TRUE(sameFile(FileIdentity{1, 7}, FileIdentity{1, 7, 3, 0}));
    EXPECT_TRUE(sameFile(std::optional<FileIdentity>(), std::nullopt));
    EXPECT_FALSE(sameFile(std::optional(born), std::nullopt));
}

// Another program removes the renamed third file and makes a new one at its new name, which is
// given the removed file's number, as ext4 gives a freed inode number again at once. A birth time
// of its own tells it apart, and the undo stops at it; where no birth time is known on either
// side, it passes for the renamed file, as the number is all that tells files apart there.
TEST_F(Undo, ANewFileGivenTheRenamedFilesNumberStopsTheUndoWhenItsBirthTellsItApart) {
    const Text renamedThird = kPhotos + u"f2.txt.bak";
    for (const bool birthKnown : {true, false}) {
        SCOPED_TRACE(birthKnown ? "birth times known" : "no birth times");
        Machine fresh;
        std::vector<model::File> files = numberedFiles(5);
        for (std::size_t i = 0; i < files.size() && birthKnown; ++i) {
            files[i].birth = 1'700'000'000 + static_cast<std::int64_t>(i);
        }
        fresh.files.addFolder(kPhotos, files);
        JournalWindow window(fresh);
        window.addExtension(u"C:\\Photos", u"bak");
        ASSERT_EQ(window.status(), texts::kOperationDone);
        const model::File third = fresh.files.tree().at(kPhotos)[2];
        ASSERT_EQ(third.name, u"f2.txt.bak");
        fresh.files.removeFile(renamedThird);
        fresh.files.addFile(kPhotos, {u"f2.txt.bak", 0, "another", false, third.id,
                                      birthKnown ? 1'800'000'000 : 0});
        const Tree changed = fresh.files.tree();

        window.undo();
        Tree expected = changed;
        for (model::File& file : expected.at(kPhotos)) {
            if (file.name == u"f3.txt.bak" || file.name == u"f4.txt.bak" ||
                (!birthKnown && file.name.size() == 10)) {
                file.name.resize(6);
            }
        }
        if (birthKnown) {
            EXPECT_EQ(window.status(), undoFailed(texts::kNotTheRenamedFile, renamedThird));
            EXPECT_EQ(window.menu(), offering(kPhotos, 3));
        } else {
            EXPECT_EQ(window.status(), undoDone(5));
        }
        EXPECT_EQ(fresh.files.tree(), expected);
    }
}

TEST_F(Undo, AFolderNoLongerAtItsTextIsRefusedWithNothingTouched) {
    machine.files.addFolder(u"C:\\Other\\", numberedFiles(5));
    const struct {
        const char* what;
        std::function<void(model::Files&)> change, mend;
        const char16_t* reason;
    } cases[] = {
        {"moved away", [](model::Files& f) { f.moveFolder(kPhotos, u"C:\\Moved\\"); },
         [](model::Files& f) { f.moveFolder(u"C:\\Moved\\", kPhotos); }, model::kFileNotFound},
        {"exchanged with another",
         [](model::Files& f) { f.exchangeFolders(kPhotos, u"C:\\Other\\"); },
         [](model::Files& f) { f.exchangeFolders(kPhotos, u"C:\\Other\\"); },
         texts::kFolderReplaced},
    };
    const Tree before = tree();
    JournalWindow window(machine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.addExtension(u"C:\\Photos", u"bak");
        ASSERT_EQ(window.status(), texts::kOperationDone);
        c.change(machine.files);
        const Tree changed = tree();
        const std::size_t renames = machine.files.renames().size();
        window.undo();
        EXPECT_EQ(window.status(), undoFailed(c.reason, kPhotos));
        EXPECT_EQ(tree(), changed);
        EXPECT_EQ(machine.files.renames().size(), renames);
        c.mend(machine.files);
        window.undo();
        EXPECT_EQ(window.status(), undoDone(5));
        EXPECT_EQ(tree(), before);
    }
}

// The run's folder removed and made again under its text, holding files of the renamed names,
// and given the removed folder's number (as ext4 does): none of them was renamed by the run.
TEST_F(Undo, AFolderMadeAgainUnderTheRunsFoldersNumberIsRefusedWithNothingTouched) {
    JournalWindow window(machine);
    window.addExtension(u"C:\\Photos", u"bak");
    ASSERT_EQ(window.status(), texts::kOperationDone);
    std::vector<model::File> others;
    for (const Text& name : machine.files.names(kPhotos)) {
        others.push_back({name});
    }
    machine.files.remakeFolder(kPhotos, others);
    const Tree changed = tree();
    window.undo();
    EXPECT_EQ(window.status(), undoFailed(texts::kFolderReplaced, kPhotos));
    EXPECT_EQ(tree(), changed);
}

TEST_F(Undo, NamesOfEveryKindGoBackExactly) {
    // Names a Linux folder may hold: "\" and stray bytes kept as U+DC80 + byte.
    Machine linux(u'/');
    const Text folder = u"/home/u/照片/";
    linux.files.addFolder(folder, {{u"a\\b.jpg"}, {u"\xDCFF\xDC80.raw"}, {u"  .x "}, {u"无后缀"}});
    const Tree before = linux.files.tree();
    JournalWindow window(linux);
    window.addExtension(folder, u"备份");
    ASSERT_EQ(window.status(), texts::kOperationDone);
    EXPECT_EQ(window.menu(), offering(folder, 4));
    window.undo();
    EXPECT_EQ(window.status(), undoDone(4));
    EXPECT_EQ(linux.files.tree(), before);
}

}  // namespace
}  // namespace tarvane
