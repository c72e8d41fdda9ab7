// The file search behind "开始搜索" on the in-memory backend: its steps, its failure path, and
// what happens when events run inside its loop.
#include <gtest/gtest.h>

#include "base/Texts.h"
#include "tests/unit/WindowFixture.h"

namespace tarvane {
namespace {

// Builds the status text expected from a finished search: done(2) gives "搜索完成！共2个项目".
Text done(int count) {
    return Text(u"搜索完成！共") + decimal(count) + u"个项目";
}

// The folder keys end in a backslash because a search looks a folder up under the path box text
// after completing it. Later tests depend on these contents: Five must have entries left when an
// event interrupts at the second one, and the names in Other differ from those in Five, so an old
// list can be told from a new one.
class Search : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        files.addFolder(u"C:\\Data\\", plainFiles({u"a.txt", u"b.doc"}));
        files.addFolder(u"C:\\Five\\", plainFiles({u"1", u"2", u"3", u"4", u"5"}));
        files.addFolder(u"D:\\Other\\", plainFiles({u"x", u"y"}));
    }
};

// The status history is compared whole, so a successful search writes exactly two texts: progress
// first, then the count.
TEST_F(Search, ListsTheFolderByFullPathsInListingOrder) {
    search(u"C:\\Data");
    EXPECT_EQ(path(), u"C:\\Data\\");
    EXPECT_EQ(entries(), (std::vector<Text>{u"C:\\Data\\a.txt", u"C:\\Data\\b.doc"}));
    EXPECT_EQ(status(), done(2));
    EXPECT_EQ(statusHistory(), (std::vector<Text>{texts::kSearching, done(2)}));
    expectStatusAligned();
}

TEST_F(Search, MakesThePathBoxEndInOneBackslash) {
    files.addFolder(u"\\", plainFiles({u"root.sys"}));
    // A "/" does not count as the ending here: "C:/Data/" still gets a backslash, so the folder
    // has to be registered as "C:/Data/\".
    files.addFolder(u"C:/Data/\\", plainFiles({u"slash"}));
    const struct {
        const char16_t* typed;
        const char16_t* after;
        std::vector<Text> entries;
    } cases[] = {
        {u"C:\\Data", u"C:\\Data\\", {u"C:\\Data\\a.txt", u"C:\\Data\\b.doc"}},
        {u"C:\\Data\\", u"C:\\Data\\", {u"C:\\Data\\a.txt", u"C:\\Data\\b.doc"}},
        {u"", u"\\", {u"\\root.sys"}},
        {u"C:/Data/", u"C:/Data/\\", {u"C:/Data/\\slash"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.typed).size());
        // The call counter runs on from case to case, so each case measures from its own starting
        // value.
        const auto writes = failures.calls(model::Op::SetText);
        search(c.typed);
        EXPECT_EQ(path(), c.after);
        EXPECT_EQ(entries(), c.entries);
        // A box that already ends in "\" is not written: only the two status texts are.
        if (Text(c.typed) == c.after) {
            EXPECT_EQ(failures.calls(model::Op::SetText) - writes, 2);
        }
    }
}

TEST_F(Search, ListsHiddenSystemAndReadOnlyFilesButNoFolder) {
    // Only the directory attribute keeps an entry out. "hiddenDir" is dropped while "hidden" is
    // listed, although both carry the hidden bit, so six entries give a count of four.
    files.addFolder(u"E:\\", {{u"plain", 0},
                              {u"readonly", attributes::kReadOnly},
                              {u"sub", attributes::kDirectory},
                              {u"hidden", attributes::kHidden},
                              {u"system", attributes::kSystem | attributes::kHidden},
                              {u"hiddenDir", attributes::kDirectory | attributes::kHidden}});
    search(u"E:\\");
    EXPECT_EQ(entries(),
              (std::vector<Text>{u"E:\\plain", u"E:\\readonly", u"E:\\hidden", u"E:\\system"}));
    EXPECT_EQ(status(), done(4));
}

TEST_F(Search, AMissingOrEmptyFolderEmptiesTheListAndCountsZero) {
    files.addFolder(u"C:\\Empty\\", {});
    files.addFolder(u"C:\\OnlyDirs\\", {{u"a", attributes::kDirectory}});
    for (const char16_t* folder : {u"C:\\Missing\\", u"C:\\Empty\\", u"C:\\OnlyDirs\\"}) {
        // Refills the list in each round; without two old entries in it, the empty list below
        // would prove nothing.
        search(u"C:\\Data");
        ASSERT_EQ(entries().size(), 2u);
        search(folder);
        EXPECT_TRUE(entries().empty());
        EXPECT_EQ(path(), folder);
        EXPECT_EQ(status(), done(0));
        // The text before the count is the progress text, so a missing folder goes through the
        // same steps as an empty one and is no failure.
        EXPECT_EQ(statusHistory().end()[-2], texts::kSearching);
    }
}

TEST_F(Search, ANewSearchReplacesThePreviousList) {
    search(u"C:\\Five");
    search(u"D:\\Other");
    EXPECT_EQ(entries(), (std::vector<Text>{u"D:\\Other\\x", u"D:\\Other\\y"}));
    EXPECT_EQ(status(), done(2));
}

// The rows follow the order of a search. Reading the box, starting the listing and clearing the
// list come before any new entry, so a failure there keeps the old list; a later failure keeps
// what was added so far. The start already yields the first name, so when the second next fails,
// "1" and "2" are in the list.
TEST_F(Search, EveryFailureReportsAndEmptiesThePathBox) {
    const struct {
        const char* what;
        model::Op op;
        int call;
        std::vector<Text> entries;  // the list after the failure
    } cases[] = {
        {"reading the path box", model::Op::GetText, 1, {u"D:\\Other\\x", u"D:\\Other\\y"}},
        {"the listing refuses the folder",
         model::Op::StartListing,
         1,
         {u"D:\\Other\\x", u"D:\\Other\\y"}},
        {"the list cannot be emptied", model::Op::ClearList, 1, {u"D:\\Other\\x", u"D:\\Other\\y"}},
        {"the listing fails at the second next",
         model::Op::NextName,
         2,
         {u"C:\\Five\\1", u"C:\\Five\\2"}},
        {"the list refuses the third entry",
         model::Op::AppendItem,
         3,
         {u"C:\\Five\\1", u"C:\\Five\\2"}},
        {"events fail after the first entry", model::Op::ProcessEvents, 1, {u"C:\\Five\\1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs before the failure is armed, so it succeeds and leaves a known old list. It also
        // types a new path, since the previous case emptied the box.
        search(u"D:\\Other");
        failures.failOn(c.op, c.call);
        search(u"C:\\Five");
        EXPECT_EQ(status(), texts::kSearchFailed);
        EXPECT_EQ(path(), u"");
        EXPECT_EQ(entries(), c.entries);
        expectStatusAligned();
        // The listing must be closed on each of these paths, also when the failure comes in the
        // middle of the loop.
        EXPECT_FALSE(files.listingOpen());
    }
}

TEST_F(Search, AFailingStartLeavesTheOldListUnderTheFailureText) {
    search(u"C:\\Data");
    failures.failOn(model::Op::StartListing, 1);
    // An index rather than an iterator, because the history grows during the second search; what
    // lies behind it was written by that search alone.
    const auto before = statusHistory().size();
    search(u"C:\\Data");
    EXPECT_EQ(entries().size(), 2u);
    // The progress text comes only after a successful start.
    EXPECT_EQ(std::vector<Text>(statusHistory().begin() + before, statusHistory().end()),
              std::vector<Text>{texts::kSearchFailed});
}

TEST_F(Search, APathHoldingANulFailsInsteadOfListingAShorterPath) {
    // The first eight units are exactly "C:\Data\", a folder with two files. A path cut at the NUL
    // would list them, so the empty list shows that it was not cut. The text is put together from
    // pieces because a plain literal would end at the NUL.
    search(Text(u"C:\\Data\\", 8) + Text(1, u'\0') + u"x");
    EXPECT_EQ(status(), texts::kSearchFailed);
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(path(), u"");
}

TEST_F(Search, TheListStopsAt32767EntriesAndTheNextOneFails) {
    std::vector<model::File> many;
    for (int i = 0; i < 32768; ++i) {
        many.push_back({decimal(i), 0});
    }
    // Full gets the names 0 to 32766, which is exactly the limit; Over gets one more, 32767, and
    // that is the one refused.
    files.addFolder(u"F:\\Full\\", std::vector<model::File>(many.begin(), many.end() - 1));
    files.addFolder(u"F:\\Over\\", many);

    search(u"F:\\Full");
    EXPECT_EQ(entries().size(), 32767u);
    EXPECT_EQ(status(), done(32767));

    search(u"F:\\Over");
    EXPECT_EQ(entries().size(), 32767u);
    EXPECT_EQ(entries().back(), u"F:\\Over\\32766");
    EXPECT_EQ(status(), texts::kSearchFailed);
    EXPECT_EQ(path(), u"");
}

TEST_F(Search, EventsRunAfterEveryEntryAndSeeEveryEntrySoFar) {
    std::vector<std::size_t> seen;
    // Posts one probe for each pump. The sizes 1 to 5 show that events run once after each append,
    // not before it or in batches.
    for (int pump = 1; pump <= 5; ++pump) {
        toolkit.postAtPump(pump, [&] { seen.push_back(entries().size()); });
    }
    search(u"C:\\Five");
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(status(), done(5));
}

// The path box is read once: a folder typed while the search runs puts its text before none of
// the listed names, and the box keeps what was typed.
TEST_F(Search, AnEditOfThePathBoxDuringTheSearchChangesNoEntry) {
    // The edit arrives when two entries are listed, so entries 3 to 5 are the ones that would show
    // a second reading of the box.
    toolkit.postAtPump(2, [&] { toolkit.type(Txt_Path, u"Z:\\"); });
    search(u"C:\\Five");
    EXPECT_EQ(entries(), (std::vector<Text>{u"C:\\Five\\1", u"C:\\Five\\2", u"C:\\Five\\3",
                                            u"C:\\Five\\4", u"C:\\Five\\5"}));
    EXPECT_EQ(status(), done(5));
    EXPECT_EQ(toolkit.text(Txt_Path), u"Z:\\");
}

// The nested search runs to its end inside the outer one's event processing, after the second
// entry. The outer search must then add nothing and write no text: had it gone on in the first
// case, "3" to "5" would appear twice.
TEST_F(Search, ANestedSearchCompletesAndTheOuterOneEndsQuietly) {
    const struct {
        const char* what;
        const char16_t* nestedPath;  // nullptr: the path box as it is
        std::vector<Text> entries;
        const char16_t* pathAfter;
    } cases[] = {
        {"the same folder again",
         nullptr,
         {u"C:\\Five\\1", u"C:\\Five\\2", u"C:\\Five\\3", u"C:\\Five\\4", u"C:\\Five\\5"},
         u"C:\\Five\\"},
        {"another folder", u"D:\\Other", {u"D:\\Other\\x", u"D:\\Other\\y"}, u"D:\\Other\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be posted before the search starts, as the handler runs inside it. That is also
        // why capturing the loop's case by reference is sound.
        toolkit.postAtPump(2, [&] {
            if (c.nestedPath != nullptr) {
                toolkit.type(Txt_Path, c.nestedPath);
            }
            toolkit.click(Btn_Search);
        });
        search(u"C:\\Five");
        EXPECT_EQ(entries(), c.entries);
        EXPECT_EQ(status(), done(static_cast<int>(c.entries.size())));
        EXPECT_EQ(statusHistory().back(), done(static_cast<int>(c.entries.size())));
        EXPECT_EQ(path(), c.pathAfter);
        EXPECT_FALSE(files.listingOpen());
    }
}

TEST_F(Search, ANestedSearchThatFailsLeavesItsReportStanding) {
    toolkit.postAtPump(2, [&] {
        // Armed inside the event, when the outer search has already started its listing; armed
        // earlier, the failure would hit the outer search instead.
        failures.failOn(model::Op::StartListing, 1);
        toolkit.click(Btn_Search);
    });
    search(u"C:\\Five");
    EXPECT_EQ(status(), texts::kSearchFailed);
    EXPECT_EQ(path(), u"");
    // The outer search stopped where the nested one took the cursor: nothing after it.
    EXPECT_EQ(entries(), (std::vector<Text>{u"C:\\Five\\1", u"C:\\Five\\2"}));
}

TEST_F(Search, ClosingDuringTheSearchStopsItAfterTheCurrentEntry) {
    // The -1 names no control; it only selects the close box.
    for (ControlId how : {ControlId{Btn_Exit}, ControlId{-1}}) {
        // Each round destroys its window, so each builds its own instead of using the fixture's.
        ModelWindow w;
        w.files.addFolder(u"C:\\Five\\", plainFiles({u"1", u"2", u"3", u"4", u"5"}));
        bool laterHandlerRan = false;
        w.toolkit.postAtPump(2, [&] {
            how == Btn_Exit ? w.toolkit.click(Btn_Exit) : w.toolkit.closeBox();
            w.toolkit.click(Btn_Search);  // arrives after the close: must not run
            // The outer search accounts for one start, so a second one would mean that the click
            // after the close was handled.
            laterHandlerRan = w.failures.calls(model::Op::StartListing) > 1;
        });
        w.toolkit.type(Txt_Path, u"C:\\Five");
        w.toolkit.click(Btn_Search);
        SCOPED_TRACE(how == Btn_Exit ? "退出程序" : "close box");
        EXPECT_TRUE(w.toolkit.destroyed());
        EXPECT_TRUE(w.window.closed());
        EXPECT_FALSE(laterHandlerRan);
        EXPECT_EQ(w.toolkit.touchesAfterDestroy(), 0);
        EXPECT_EQ(w.toolkit.control(Lst_Result).items.size(), 2u);
        // The progress text stays: after the close the search writes neither a count nor a
        // failure.
        EXPECT_EQ(w.toolkit.control(lbl_State).text, texts::kSearching);
        EXPECT_FALSE(w.files.listingOpen());
    }
}

}  // namespace
}  // namespace tarvane
