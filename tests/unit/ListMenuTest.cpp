// Undo where a user looks for it, on the in-memory backend: the list's context menu shows the
// window's item and runs the undo only when that item is enabled; Ctrl+Z is the window's undo
// wherever the focus is but in a text box.
#include <gtest/gtest.h>

#include <vector>

#include "base/Texts.h"
#include "platform/model/Toolkit.h"
#include "tests/unit/WindowFixture.h"

namespace tarvane {
namespace {

using ListMenu = WindowFixture;

// A fresh window has nothing to undo: the plain item, greyed, at every opening; choosing it
// runs nothing and shows nothing.
TEST_F(ListMenu, ShowsThePlainGreyedItemWhenThereIsNothingToUndo) {
    const std::size_t shownBefore = statusHistory().size();
    for (int opening = 0; opening < 2; ++opening) {
        const MenuItem item = toolkit.openListMenu();
        EXPECT_EQ(item.text, texts::kUndoMenu);
        EXPECT_FALSE(item.enabled);
        ASSERT_TRUE(toolkit.shownListMenu().has_value());
        EXPECT_EQ(toolkit.shownListMenu()->text, item.text);
        toolkit.chooseListMenuItem();
        EXPECT_FALSE(toolkit.shownListMenu().has_value()) << "the menu stayed open";
    }
    EXPECT_EQ(toolkit.listMenuOpenings(), 2);
    EXPECT_TRUE(statusSince(shownBefore).empty());
    EXPECT_TRUE(toolkit.heldShowings().empty()) << "an undo ran";
}

using UndoKey = WindowFixture;

TEST_F(UndoKey, IsTheWindowsUndoOutsideTheTextBoxesAndTheBoxsOwnInThem) {
    const struct {
        ControlId focus;
        bool textBox;
    } cases[] = {
        {Lst_Result, false}, {Btn_Search, false}, {Btn_Start, false},   {Opt_AddExt, false},
        {Txt_Path, true},    {Txt_Ext, true},     {Txt_Replace1, true}, {Txt_Replace2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kControls[c.focus].name);
        toolkit.setFocus(c.focus);
        const std::size_t shownBefore = statusHistory().size();
        toolkit.pressUndoKey();
        if (c.textBox) {
            EXPECT_TRUE(statusSince(shownBefore).empty());
        } else {
            EXPECT_EQ(statusSince(shownBefore), std::vector<Text>{texts::kNothingToUndo});
        }
    }
}

// The model's menu itself, under a window of the test's: what a test chooses is what it was
// shown, enabled or not, and only once.
class Events final : public WindowEvents {
  public:
    void onClick(ControlId) override {}
    void onTimer(ControlId) override {}
    void onCloseRequest() override {}
    MenuItem listMenuItem() override { return item; }
    void onUndo() override { ++undos; }

    MenuItem item;
    int undos = 0;
};

TEST(ModelListMenu, ChoosingRunsTheUndoOnlyForTheEnabledItemShown) {
    const struct {
        bool enabled;
        bool close;
        int undos;
    } cases[] = {{true, false, 1}, {true, true, 0}, {false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << ", closed " << c.close);
        model::FailureSwitch failures;
        model::Toolkit toolkit(failures);
        Events events;
        toolkit.createWindow(kMainWindow, kControls, events);
        toolkit.showWindow(Txt_Path);
        events.item = MenuItem{u"撤销上次添加后缀（C:\\photos\\，3个文件）", c.enabled};
        EXPECT_EQ(toolkit.openListMenu().text, events.item.text);
        // What the window would give now does not change what the open menu shows.
        events.item.enabled = !c.enabled;
        if (c.close) {
            toolkit.closeListMenu();
        }
        toolkit.chooseListMenuItem();
        toolkit.chooseListMenuItem();  // no menu open any more
        EXPECT_EQ(events.undos, c.undos);
    }
}

}  // namespace
}  // namespace tarvane
