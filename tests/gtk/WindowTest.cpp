// The real GTK window as it starts and as it lays its controls out: places and sizes in twips
// and on screen, the fonts and colours from the window's style, the focus and the tab order,
// the status-line rule with real fonts, and closing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/Texts.h"
#include "tests/gtk/Driver.h"

namespace tarvane::gtk::testing {
namespace {

TEST(GtkWindow, StartsWithTheDesignState) {
    Program program;
    if (const char* picture = std::getenv("TARVANE_GTK_PICTURE")) {
        savePicture(program.gtkWindow(), picture);
    }
    Gtk::Window& window = program.gtkWindow();
    EXPECT_EQ(window.get_title(), "Tarvane");
    EXPECT_FALSE(window.get_resizable());
    EXPECT_EQ(program.clientArea().get_width(), 670);
    EXPECT_EQ(program.clientArea().get_height(), 468);

    EXPECT_FALSE(program.widget(Btn_Open).get_visible());
    EXPECT_FLOAT_EQ(program.toolkit.width(Txt_Path), 8290.0f);
    const Box path = program.box(Txt_Path);
    EXPECT_DOUBLE_EQ(path.x, 104);      // 1560 twips
    EXPECT_DOUBLE_EQ(path.width, 553);  // 8290 twips, rounded to the pixel

    EXPECT_EQ(program.statusText(), Text(texts::kReady));
    EXPECT_FLOAT_EQ(program.toolkit.left(lbl_State), 8640.0f);
    EXPECT_DOUBLE_EQ(program.box(lbl_State).x, 576);
    EXPECT_DOUBLE_EQ(program.box(lbl_State).y, 392);

    EXPECT_EQ(program.window.operationMode(), 0);
    EXPECT_FALSE(dynamic_cast<Gtk::CheckButton&>(program.widget(Opt_AddExt)).get_active());
    EXPECT_FALSE(dynamic_cast<Gtk::CheckButton&>(program.widget(Opt_ReplaceStr)).get_active());
    for (ControlId box : {Txt_Path, Txt_Ext, Txt_Replace1, Txt_Replace2}) {
        EXPECT_EQ(program.shown(box), "") << kControls[box].name;
    }
    EXPECT_EQ(program.toolkit.itemCount(Lst_Result), 0);

    Gtk::Widget* focus = window.get_focus();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == &program.widget(Txt_Path) || focus->is_ancestor(program.widget(Txt_Path)));
}

}  // namespace
}  // namespace tarvane::gtk::testing
