// Do_AddExt on the in-memory backend: the renames in list order, the empty extension, the one
// failure path and the in-memory rename it relies on.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/Texts.h"
#include "tests/unit/WindowFixture.h"

namespace tarvane {
namespace {

class AddExt : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        toolkit.click(Opt_AddExt);
    }
    void run(TextView extension) {
        toolkit.type(Txt_Ext, extension);
        toolkit.click(Btn_Start);
    }
    // Replaces `find` with `replacement` in the listed entries, then chooses add extension again.
    void replaceEntries(TextView find, TextView replacement) {
        toolkit.click(Opt_ReplaceStr);
        toolkit.type(Txt_Replace1, find);
        toolkit.type(Txt_Replace2, replacement);
        toolkit.click(Btn_Start);
        toolkit.click(Opt_AddExt);
    }
    // Searches a folder of five plain files, 1.txt to 5.txt.
    void searchFive() {
        files.addFolder(u"C:\\Five\\",
                        plainFiles({u"1.txt", u"2.txt", u"3.txt", u"4.txt", u"5.txt"}));
        search(u"C:\\Five");
        ASSERT_EQ(entries().size(), 5u);
    }
    std::vector<Text> namesInFive() const { return files.names(u"C:\\Five\\"); }
};

TEST_F(AddExt, RenamesEveryListedFileInListOrderAndLeavesTheListAlone) {
    files.addFolder(u"C:\\Data\\", {{u"a.txt", 0, "alpha"},
                                    {u"b.doc", attributes::kHidden | attributes::kSystem, "beta"},
                                    {u"c", attributes::kReadOnly, ""}});
    search(u"C:\\Data");
    // Both tallies are taken after the search, so that what is compared below comes from the run
    // alone.
    const auto before = statusHistory().size();
    const auto pumps = toolkit.pumps();
    bool eventRan = false;
    // The posted event is a probe: it would run as soon as the renaming loop let the toolkit
    // handle events, and it must still be waiting at the end.
    toolkit.post([&] { eventRan = true; });

    run(u"bak");

    // The comparison covers order as well as content. The ending goes after the whole old name, so
    // a.txt becomes a.txt.bak and c, which has no ending of its own, becomes c.bak. Hidden, system
    // and read-only files are renamed like the others.
    EXPECT_EQ(files.renames(), (std::vector<model::Rename>{
                                   {u"C:\\Data\\a.txt", u"C:\\Data\\a.txt.bak"},
                                   {u"C:\\Data\\b.doc", u"C:\\Data\\b.doc.bak"},
                                   {u"C:\\Data\\c", u"C:\\Data\\c.bak"},
                               }));
    ASSERT_NE(files.file(u"C:\\Data\\b.doc.bak"), nullptr);
    EXPECT_EQ(files.file(u"C:\\Data\\b.doc.bak")->attributes,
              attributes::kHidden | attributes::kSystem);
    EXPECT_EQ(files.file(u"C:\\Data\\b.doc.bak")->contents, "beta");
    EXPECT_EQ(files.file(u"C:\\Data\\a.txt.bak")->contents, "alpha");
    // The list keeps the old paths, which after this run name no file. That is why a second run
    // needs a new search first.
    EXPECT_EQ(entries(),
              (std::vector<Text>{u"C:\\Data\\a.txt", u"C:\\Data\\b.doc", u"C:\\Data\\c"}));
    // Equal entries could also come from writing the same text back; the counter shows that no
    // entry was written at all.
    EXPECT_EQ(failures.calls(model::Op::SetItem), 0);
    EXPECT_EQ(statusSince(before), (std::vector<Text>{texts::kPleaseWait, texts::kOperationDone}));
    expectStatusAligned();
    EXPECT_EQ(path(), u"C:\\Data\\");
    // The window stands still while the files are renamed.
    EXPECT_EQ(toolkit.pumps(), pumps);
    EXPECT_FALSE(eventRan);
}

TEST_F(AddExt, TheExtensionIsUsedExactlyAsTyped) {
    const struct {
        const char16_t* extension;
        const char16_t* newName;
    } cases[] = {
        {u".bak", u"1.txt..bak"},  // the operation's own "." is always inserted
        {u" x", u"1.txt. x"},      // blanks are text
        {u"备份", u"1.txt.备份"},
    };
    // Each pass adds the folder and searches again, because the list of the previous pass still
    // names 1.txt while the file has been renamed.
    for (const auto& c : cases) {
        files.addFolder(u"C:\\One\\", plainFiles({u"1.txt"}));
        search(u"C:\\One");
        run(c.extension);
        EXPECT_EQ(files.names(u"C:\\One\\"), std::vector<Text>{c.newName});
        EXPECT_EQ(status(), texts::kOperationDone);
    }
}

// The check for an empty extension comes before any use of the list, so a filled and an empty list
// give the same message. It is a plain refusal and not the failure path, which would empty the
// path box.
TEST_F(AddExt, AnEmptyExtensionReadsNothingAndKeepsThePathBox) {
    for (bool withEntries : {true, false}) {
        SCOPED_TRACE(withEntries ? "with entries" : "empty list");
        if (withEntries) {
            searchFive();
        } else {
            search(u"C:\\Missing");
        }
        // The search may use the list too, so its calls are tallied first and the run must add
        // none. Renames can be compared with 0 directly, as no run in this test reaches one.
        const auto counts = failures.calls(model::Op::ItemCount);
        const auto reads = failures.calls(model::Op::GetItem);
        run(u"");
        EXPECT_EQ(status(), texts::kNoExtension);
        expectStatusAligned();
        EXPECT_EQ(failures.calls(model::Op::ItemCount), counts);
        EXPECT_EQ(failures.calls(model::Op::GetItem), reads);
        EXPECT_EQ(failures.calls(model::Op::Rename), 0);
        EXPECT_FALSE(path().empty());
    }
}

// With no entries the loop makes no pass, yet the run still goes through both status texts and
// ends as done, not as a failure.
TEST_F(AddExt, AnEmptyListTouchesNoFile) {
    search(u"C:\\Missing");
    const auto before = statusHistory().size();
    run(u"bak");
    EXPECT_EQ(statusSince(before), (std::vector<Text>{texts::kPleaseWait, texts::kOperationDone}));
    EXPECT_EQ(failures.calls(model::Op::Rename), 0);
    EXPECT_EQ(failures.calls(model::Op::GetItem), 0);
}

TEST_F(AddExt, ARenameThatFailsAtEntryKStopsTheRunThereAndEmptiesThePathBox) {
    const std::vector<Text> old = {u"1.txt", u"2.txt", u"3.txt", u"4.txt", u"5.txt"};
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        searchFive();
        // Earlier passes have already made rename calls, so the expected names hold only if the
        // k-th call is counted from this arming.
        failures.failOn(model::Op::Rename, k);
        const auto before = statusHistory().size();
        run(u"bak");
        std::vector<Text> expected = old;
        // Entries before the failing one keep their new names, as nothing is rolled back. For k =
        // 3 the loop changes indexes 0 and 1, giving 1.txt.bak and 2.txt.bak, while 3.txt, 4.txt
        // and 5.txt stay.
        for (int i = 0; i < k - 1; ++i) {
            expected[static_cast<std::size_t>(i)] += u".bak";
        }
        EXPECT_EQ(namesInFive(), expected);
        // No description: the failure text alone.
        EXPECT_EQ(statusSince(before),
                  (std::vector<Text>{texts::kPleaseWait, texts::kOperationFailed}));
        expectStatusAligned();
        EXPECT_EQ(path(), u"");
        EXPECT_EQ(entries().size(), 5u);
    }
}

TEST_F(AddExt, EveryKindOfFailureTakesTheFailurePath) {
    const struct {
        const char* what;
        std::vector<model::File> extra;  // a sixth file in the folder
        int inUse;                       // the index of a file held open, or -1
        const char16_t* extension;
        model::Op op;  // injected at its call-th call; call 0: nothing injected
        int call;
        int renamed;  // files renamed before the failure
    } cases[] = {
        {"the new name of the third exists", {{u"3.txt.bak"}}, -1, u"bak", model::Op::Rename, 0, 2},
        {"a folder of the new name exists",
         {{u"2.txt.bak", attributes::kDirectory}},
         -1,
         u"bak",
         model::Op::Rename,
         0,
         1},
        {"the fourth file is in use", {}, 3, u"bak", model::Op::Rename, 0, 3},
        {"a name Windows refuses", {}, -1, u"b?k", model::Op::Rename, 0, 0},
        {"a name ending in a dot", {}, -1, u"bak.", model::Op::Rename, 0, 0},
        // The extension is read once, for the plan written before the first rename.
        {"the extension box cannot be read", {}, -1, u"bak", model::Op::GetText, 1, 0},
        {"the second entry cannot be read", {}, -1, u"bak", model::Op::GetItem, 2, 1},
        {"the count cannot be read", {}, -1, u"bak", model::Op::ItemCount, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<model::File> five =
            plainFiles({u"1.txt", u"2.txt", u"3.txt", u"4.txt", u"5.txt"});
        five.insert(five.end(), c.extra.begin(), c.extra.end());
        if (c.inUse >= 0) {
            five[static_cast<std::size_t>(c.inUse)].inUse = true;
        }
        files.addFolder(u"C:\\Five\\", five);
        search(u"C:\\Five");
        const auto renamesBefore = files.renames().size();
        if (c.call > 0) {
            failures.failOn(c.op, c.call);
        }
        run(c.extension);
        EXPECT_EQ(files.renames().size() - renamesBefore, static_cast<std::size_t>(c.renamed));
        EXPECT_EQ(status(), texts::kOperationFailed);
        EXPECT_EQ(path(), u"");
        const std::vector<Text> names = namesInFive();
        for (std::size_t i = static_cast<std::size_t>(c.renamed); i < 5; ++i) {
            EXPECT_EQ(names[i], five[i].name) << i;
        }
    }
}

// The list still says 1.txt, but the file is now 1.txt.bak, so the first rename finds nothing to
// rename. No file can end up with the ending twice.
TEST_F(AddExt, ASecondRunWithoutANewSearchFailsAtTheFirstEntry) {
    searchFive();
    run(u"bak");
    ASSERT_EQ(status(), texts::kOperationDone);
    run(u"bak");
    EXPECT_EQ(status(), texts::kOperationFailed);
    EXPECT_EQ(path(), u"");
    EXPECT_EQ(namesInFive(), (std::vector<Text>{u"1.txt.bak", u"2.txt.bak", u"3.txt.bak",
                                                u"4.txt.bak", u"5.txt.bak"}));
}

// Renames happen only in the folder the search listed, whatever was typed or moved since.
TEST_F(AddExt, ATextTypedDuringTheSearchRenamesOnlyTheListedFolder) {
    files.addFolder(u"C:\\Other\\", plainFiles({u"1.txt", u"2.txt", u"3.txt"}));
    // The search lets events run, so the path box can change while the list is being filled. Both
    // folders hold a 1.txt, which would show a run that took its folder from the box.
    toolkit.postAtPump(2, [&] { toolkit.type(Txt_Path, u"C:\\Other\\"); });
    searchFive();
    run(u"bak");
    EXPECT_EQ(status(), texts::kOperationDone);
    EXPECT_EQ(namesInFive(), (std::vector<Text>{u"1.txt.bak", u"2.txt.bak", u"3.txt.bak",
                                                u"4.txt.bak", u"5.txt.bak"}));
    EXPECT_EQ(files.names(u"C:\\Other\\"), (std::vector<Text>{u"1.txt", u"2.txt", u"3.txt"}));
}

TEST_F(AddExt, AFolderReplacedAtTheListedTextRenamesNothing) {
    // The other folder also holds 1.txt and 2.txt, so after the exchange the listed paths name
    // existing files. A check of the path text alone would pass; the run has to notice that the
    // folder itself is a different one.
    files.addFolder(u"C:\\Moved\\", plainFiles({u"1.txt", u"2.txt"}));
    searchFive();
    // Another program puts another folder at the listed text (the listed one is now elsewhere).
    files.exchangeFolders(u"C:\\Five\\", u"C:\\Moved\\");
    const auto before = statusHistory().size();
    run(u"bak");
    EXPECT_EQ(statusSince(before),
              (std::vector<Text>{texts::kPleaseWait, texts::kOperationFailed}));
    EXPECT_EQ(path(), u"");
    EXPECT_TRUE(files.renames().empty());
    EXPECT_EQ(files.names(u"C:\\Five\\"), (std::vector<Text>{u"1.txt", u"2.txt"}));
    // The run must let go of the folder on the failure path as well.
    EXPECT_EQ(files.heldFolders(), 0);
}

// The listed folder removed and made again under the same text with the same names, which the
// system gives the removed folder's number (as ext4 does): none of its files was listed.
TEST_F(AddExt, AFolderMadeAgainUnderTheListedFoldersNumberRenamesNothing) {
    searchFive();
    files.remakeFolder(u"C:\\Five\\", plainFiles({u"1.txt", u"2.txt", u"3.txt"}));
    const auto before = statusHistory().size();
    run(u"bak");
    EXPECT_EQ(statusSince(before),
              (std::vector<Text>{texts::kPleaseWait, texts::kOperationFailed}));
    EXPECT_TRUE(files.renames().empty());
    EXPECT_EQ(files.names(u"C:\\Five\\"), (std::vector<Text>{u"1.txt", u"2.txt", u"3.txt"}));
    EXPECT_EQ(files.heldFolders(), 0);
}

TEST_F(AddExt, AnEntryThatNoLongerReadsAsTheListedFolderAndOneNameIsARefusedRename) {
    const struct {
        const char* what;
        const char16_t* find;
        const char16_t* replacement;
    } cases[] = {
        {"a replacement that makes a sub-folder's path", u"3.txt", u"sub\\s.txt"},
        {"the other slash", u"3.txt", u"sub/s.txt"},
        {"a way up out of the folder", u"3.txt", u"..\\Other\\s.txt"},
        {"a name of dots", u"3.txt", u".."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files.addFolder(u"C:\\Five\\sub\\", plainFiles({u"s.txt"}));
        files.addFolder(u"C:\\Other\\", plainFiles({u"s.txt"}));
        searchFive();
        replaceEntries(c.find, c.replacement);
        run(u"bak");
        EXPECT_EQ(status(), texts::kOperationFailed);
        EXPECT_EQ(namesInFive(),
                  (std::vector<Text>{u"1.txt.bak", u"2.txt.bak", u"3.txt", u"4.txt", u"5.txt"}));
        EXPECT_EQ(files.names(u"C:\\Five\\sub\\"), std::vector<Text>{u"s.txt"});
        EXPECT_EQ(files.names(u"C:\\Other\\"), std::vector<Text>{u"s.txt"});
    }
}

// Only names the listing yielded are renamed: a file another program saved in the listed folder
// after the search is refused at its entry, even when a replacement turned a listed name into
// its name; a listed name made into another listed name stays a listed name.
TEST_F(AddExt, OnlyNamesTheListingYieldedAreRenamed) {
    const struct {
        const char* what;
        const char16_t* find;
        const char16_t* replacement;
        std::vector<Text> namesAfter;
        const char16_t* status;
    } cases[] = {
        {"a name saved after the listing",
         u"a.txt",
         u"z.txt",
         {u"a.txt", u"b.txt", u"z.txt"},
         texts::kOperationFailed},
        // b.txt is renamed at the first entry; the second finds it gone.
        {"a listed name made into another listed name",
         u"a.txt",
         u"b.txt",
         {u"a.txt", u"b.txt.bak", u"z.txt"},
         texts::kOperationFailed},
        {"listed names kept",
         u"nothing",
         u"else",
         {u"a.txt.bak", u"b.txt.bak", u"z.txt"},
         texts::kOperationDone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files.addFolder(u"C:\\Pair\\", plainFiles({u"a.txt", u"b.txt"}));
        search(u"C:\\Pair");
        ASSERT_EQ(entries().size(), 2u);
        files.addFile(u"C:\\Pair\\", model::File{u"z.txt"});
        replaceEntries(c.find, c.replacement);
        run(u"bak");
        EXPECT_EQ(status(), c.status);
        std::vector<Text> names = files.names(u"C:\\Pair\\");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.namesAfter);
    }
}

// A name a run gave a listed file stands for that file; the name it left is free and stands for
// nothing, so a file another program saves under it later is not renamed by a second run.
TEST_F(AddExt, ANameTheRunLeftIsNoLongerListed) {
    searchFive();
    run(u"bak");
    ASSERT_EQ(status(), texts::kOperationDone);
    files.addFile(u"C:\\Five\\", model::File{u"1.txt"});
    run(u"old");
    EXPECT_EQ(status(), texts::kOperationFailed);
    EXPECT_EQ(namesInFive(), (std::vector<Text>{u"1.txt.bak", u"2.txt.bak", u"3.txt.bak",
                                                u"4.txt.bak", u"5.txt.bak", u"1.txt"}));
}

TEST_F(AddExt, AListThatNoSearchOfThisFolderFilledIsRefused) {
    searchFive();
    // Entries of another folder in the list, with the record of the last search.
    files.addFolder(u"C:\\Other\\", plainFiles({u"1.txt"}));
    // The entry names an existing file and is a proper path, but its folder is not the one
    // recorded by the last search. That mismatch alone has to stop the run.
    fillList({u"C:\\Other\\1.txt"});
    run(u"bak");
    EXPECT_EQ(status(), texts::kOperationFailed);
    EXPECT_TRUE(files.renames().empty());
}

TEST_F(AddExt, AFailedSearchKeepsTheRecordAndANestedSearchReplacesIt) {
    files.addFolder(u"C:\\B\\", plainFiles({u"x", u"y"}));
    // A start that fails leaves the list and its record as they were.
    searchFive();
    // Armed only after the first search, which has to start a listing of its own.
    failures.failOn(model::Op::StartListing, 1);
    search(u"C:\\B");
    ASSERT_EQ(status(), texts::kSearchFailed);
    run(u"bak");
    EXPECT_EQ(status(), texts::kOperationDone);
    EXPECT_EQ(files.names(u"C:\\B\\"), (std::vector<Text>{u"x", u"y"}));
    EXPECT_EQ(namesInFive().front(), u"1.txt.bak");

    // A search of B nested in a search of five: the list and the record are B's.
    files.addFolder(u"C:\\Five\\", plainFiles({u"1.txt", u"2.txt", u"3.txt"}));
    toolkit.postAtPump(2, [&] { search(u"C:\\B"); });
    search(u"C:\\Five");
    // The outer search must add nothing once the nested one has replaced the list; a mixed list
    // would hold entries that do not fit the recorded folder.
    ASSERT_EQ(entries(), (std::vector<Text>{u"C:\\B\\x", u"C:\\B\\y"}));
    run(u"bak");
    EXPECT_EQ(status(), texts::kOperationDone);
    EXPECT_EQ(files.names(u"C:\\B\\"), (std::vector<Text>{u"x.bak", u"y.bak"}));
    EXPECT_EQ(namesInFive(), (std::vector<Text>{u"1.txt", u"2.txt", u"3.txt"}));
}

// The loop lets no event run, so "请稍后..." is put on the screen before the first rename.
TEST_F(AddExt, PleaseWaitIsShownBeforeTheFirstRename) {
    searchFive();
    // Failing the first rename means no file is renamed, so the held showing with the waiting text
    // cannot depend on a rename having succeeded.
    failures.failOn(model::Op::Rename, 1);
    run(u"bak");
    ASSERT_EQ(toolkit.heldShowings().size(), 1u);
    EXPECT_EQ(toolkit.heldShowings().front().labels.at(lbl_State), texts::kPleaseWait);
    EXPECT_EQ(status(), texts::kOperationFailed);
}

}  // namespace
}  // namespace tarvane
