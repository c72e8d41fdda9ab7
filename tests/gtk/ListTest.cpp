// The GTK toolkit's list and text boxes under the window's own operations: the count and the
// entries change at once while the widget gets its rows in batches, and texts the widgets cannot
// hold (stray bytes, NULs) come back exactly as the program set them.
#include <gtest/gtest.h>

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
    EXPECT_LT(model->get_n_items(), 300u);  // the rest waits for the next frame
    ASSERT_TRUE(pumpUntil([&] { return model->get_n_items() == 300; }));
    for (guint i = 0; i < 300; i += 37) {
        EXPECT_EQ(model->get_string(i).raw(), utf8FromText(entryText(static_cast<int>(i))));
    }
}

TEST(GtkList, ReplacedEntriesReachTheRowsWhetherShownYetOrNot) {
    Program program;
    auto model = program.listModel();
    for (int i = 0; i < 10; ++i) {
        program.window.appendEntry(entryText(i));
    }
    ASSERT_TRUE(pumpUntil([&] { return model->get_n_items() == 10; }));
    program.window.appendEntry(entryText(10));  // not in the rows yet
    program.window.setEntry(3, u"/home/u/three");
    program.window.setEntry(10, u"/home/u/ten");
    EXPECT_EQ(program.window.entry(3), u"/home/u/three");
    EXPECT_EQ(program.window.entry(10), u"/home/u/ten");
    ASSERT_TRUE(pumpUntil([&] { return model->get_n_items() == 11; }));
    EXPECT_EQ(model->get_string(3).raw(), "/home/u/three");
    EXPECT_EQ(model->get_string(10).raw(), "/home/u/ten");
    EXPECT_EQ(model->get_string(4).raw(), utf8FromText(entryText(4)));

    program.window.appendEntry(entryText(11));
    program.window.clearList();
    EXPECT_EQ(program.window.entryCount(), 0);
    EXPECT_EQ(model->get_n_items(), 0u);
    pumpFor(50);
    EXPECT_EQ(model->get_n_items(), 0u);  // nothing left over from before the clear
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
