// The GTK toolkit's list and text boxes under the window's own operations: the count and the
// entries change at once while the widget gets its rows in batches, and texts the widgets cannot
// hold (stray bytes, NULs) come back exactly as the program set them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Texts.h"
#include "tests/gtk/Driver.h"

namespace tarvane::gtk::testing {
namespace {

Text entryText(int i) {
    return u"/home/u/photos/IMG_" + decimal(i) + u".jpg";
}

TEST(GtkList, CountAndEntriesSeeEveryAppendAtOnce) {
    Program program;
    auto model = program.listModel();
    // More than a batch, without a frame in between: the program sees every entry at once.
    for (int i = 0; i < 300; ++i) {
        program.window.appendEntry(entryText(i));
        ASSERT_EQ(program.window.entryCount(), i + 1);
        ASSERT_EQ(program.window.entry(static_cast<Int16>(i)), entryText(i));
    }
    EXPECT_LT(model.get_n_items(), 300u);  // the rest waits for the next frame
    ASSERT_TRUE(pumpUntil([&] { return model.get_n_items() == 300; }));
    for (guint i = 0; i < 300; i += 37) {
        EXPECT_EQ(model.get_string(i), utf8FromText(entryText(static_cast<int>(i))));
    }
}

TEST(GtkList, ReplacedEntriesReachTheRowsWhetherShownYetOrNot) {
    Program program;
    auto model = program.listModel();
    for (int i = 0; i < 10; ++i) {
        program.window.appendEntry(entryText(i));
    }
    ASSERT_TRUE(pumpUntil([&] { return model.get_n_items() == 10; }));
    program.window.appendEntry(entryText(10));  // not in the rows yet
    program.window.setEntry(3, u"/home/u/three");
    program.window.setEntry(10, u"/home/u/ten");
    EXPECT_EQ(program.window.entry(3), u"/home/u/three");
    EXPECT_EQ(program.window.entry(10), u"/home/u/ten");
    ASSERT_TRUE(pumpUntil([&] { return model.get_n_items() == 11; }));
    EXPECT_EQ(model.get_string(3), "/home/u/three");
    EXPECT_EQ(model.get_string(10), "/home/u/ten");
    EXPECT_EQ(model.get_string(4), utf8FromText(entryText(4)));

    program.window.appendEntry(entryText(11));
    program.window.clearList();
    EXPECT_EQ(program.window.entryCount(), 0);
    EXPECT_EQ(model.get_n_items(), 0u);
    // What was held goes with the next frame: nothing of it is left over from before the clear.
    ASSERT_TRUE(pumpUntilDrawn(program.widget(Lst_Result)));
    EXPECT_EQ(model.get_n_items(), 0u);
}

// What the model tells the widget: each items-changed signal as (position, removed, added).
struct Change {
    guint position, removed, added;
    bool operator==(const Change&) const = default;
};

void recordChanges(const ShownRows& model, std::vector<Change>& changes) {
    g_signal_connect(
        model.gobj(), "items-changed",
        G_CALLBACK(+[](GListModel*, guint position, guint removed, guint added, gpointer record) {
            static_cast<std::vector<Change>*>(record)->push_back({position, removed, added});
        }),
        &changes);
}

TEST(GtkList, TheModelHearsOfAppendsAndRewritesInBatches) {
    Program program;
    auto model = program.listModel();
    std::vector<Change> changes;
    recordChanges(model, changes);
    for (int i = 0; i < 300; ++i) {
        program.window.appendEntry(entryText(i));
    }
    // A full batch goes at once, the rest with the next frame.
    EXPECT_EQ(changes, (std::vector<Change>{{0, 0, 256}}));
    ASSERT_TRUE(pumpUntil([&] { return model.get_n_items() == 300; }));
    EXPECT_EQ(changes, (std::vector<Change>{{0, 0, 256}, {256, 0, 44}}));

    changes.clear();
    for (Int16 i = 5; i < 8; ++i) {
        program.window.setEntry(i, u"/home/u/new" + decimal(i));
    }
    program.window.setEntry(200, u"/home/u/far");  // far from the others: a range of its own
    EXPECT_EQ(changes, (std::vector<Change>{{5, 3, 3}}));
    ASSERT_TRUE(pumpUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes, (std::vector<Change>{{5, 3, 3}, {200, 1, 1}}));
    EXPECT_EQ(model.get_string(6), "/home/u/new6");
    EXPECT_EQ(model.get_string(200), "/home/u/far");

    changes.clear();
    program.window.clearList();
    EXPECT_EQ(changes, (std::vector<Change>{{0, 300, 0}}));
}

// The texts of the row widgets the list view has made, top to bottom.
std::vector<std::string> rowsOnScreen(Program& program) {
    std::vector<std::string> rows;
    Gtk::Widget* view = findByClass(program.widget(Lst_Result), "view");
    for (Gtk::Widget* row = view != nullptr ? view->get_first_child() : nullptr; row != nullptr;
         row = row->get_next_sibling()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(row->get_first_child())) {
            rows.push_back(label->get_text());
        }
    }
    return rows;
}

TEST(GtkList, RowsOnScreenShowTheEntriesAndTheirRewrites) {
    Program program;
    for (int i = 0; i < 2000; ++i) {
        program.window.appendEntry(entryText(i));
    }
    ASSERT_TRUE(pumpUntil([&] {
        const auto rows = rowsOnScreen(program);
        return !rows.empty() && rows.front() == utf8FromText(entryText(0));
    }));
    const std::vector<std::string> rows = rowsOnScreen(program);
    // Rows are made for what the list shows, not for every entry.
    EXPECT_LT(rows.size(), 1000u);
    for (std::size_t i = 0; i < std::min<std::size_t>(rows.size(), 8); ++i) {
        EXPECT_EQ(rows[i], utf8FromText(entryText(static_cast<int>(i))));
    }
    program.window.setEntry(1,
                            u"/home/u/\xDCFF"
                            u"one");
    EXPECT_TRUE(pumpUntil([&] { return rowsOnScreen(program).at(1) == "/home/u/\uFFFDone"; }))
        << rowsOnScreen(program).at(1);
}

TEST(GtkList, TextsComeBackExactlyAndShowWhatTheyCan) {
    Program program;
    // A name with the stand-ins of two stray bytes, a NUL and a character beyond the BMP.
    const Text exact(
        u"/tmp/a\xDCFF\xDCFE"
        u"b\0c\U0001F4F7",
        13);
    program.window.appendEntry(exact);
    EXPECT_EQ(program.window.entry(0), exact);
    program.toolkit.setText(Txt_Path, exact);
    EXPECT_EQ(program.toolkit.text(Txt_Path), exact);
    EXPECT_EQ(program.shown(Txt_Path),
              "/tmp/a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c\xF0\x9F\x93\xB7");
    // Once the user has typed, the box holds what was typed.
    program.type(Txt_Path, "/home/\xE7\x94\xA8");
    EXPECT_EQ(program.toolkit.text(Txt_Path), u"/home/用");
}

}  // namespace
}  // namespace tarvane::gtk::testing
