// The main window on the in-memory backend: its state after start-up, the status-line rule, and
// leaving the program.
#include <gtest/gtest.h>

#include "base/Texts.h"
#include "tests/unit/WindowFixture.h"
#include "window/Pages.h"

namespace tarvane {
namespace {

using FrmMain = WindowFixture;

// The body sends no event of its own, so these checks pin the state the fixture hands to each
// test; the other tests start from it.
TEST_F(FrmMain, StartsAsDesigned) {
    EXPECT_TRUE(toolkit.shown());
    EXPECT_EQ(toolkit.focus(), Txt_Path);
    EXPECT_EQ(Text(toolkit.window().caption), u"Tarvane");
    EXPECT_EQ(main.operationMode(), OperationMode::None);

    EXPECT_FALSE(control(Btn_Open).visible);
    EXPECT_EQ(control(Txt_Path).left, 1560.0f);
    EXPECT_EQ(control(Txt_Path).width, 8290.0f);
    // Ids double as indexes into kControls, so the loop reaches the whole table; Btn_Open is left
    // out because it was just checked to be hidden.
    for (ControlId id = 0; id < kControlCount; ++id) {
        if (id != Btn_Open) {
            EXPECT_TRUE(control(id).visible) << kControls[id].name;
        }
    }
    for (ControlId box : {Txt_Path, Txt_Ext, Txt_Replace1, Txt_Replace2}) {
        EXPECT_EQ(control(box).text, u"") << kControls[box].name;
    }
    EXPECT_TRUE(entries().empty());
    EXPECT_FALSE(control(Opt_AddExt).checked);
    EXPECT_FALSE(control(Opt_ReplaceStr).checked);
    EXPECT_EQ(status(), u"准备就绪");
    // This is the designed place, not an aligned one: the ready text is four wide characters, 4 *
    // 315 = 1260 twips, so aligning it to the list would give 9855 - 1260 = 8595.
    EXPECT_EQ(control(lbl_State).left, 8640.0f);
    EXPECT_EQ(control(lbl_State).top, 5880.0f);
    EXPECT_EQ(control(lbl_Date_Time).text, u"2014/08/03 16:00");
    EXPECT_EQ(control(Label3).text, u"By Morvek");
    EXPECT_EQ(control(Label1).text, u"工作路径");
}

TEST_F(FrmMain, ControlTableHoldsTheDesignedCaptionsTabOrderAndFonts) {
    const struct {
        ControlId id;
        const char16_t* caption;
        int tabIndex;
    } buttons[] = {
        {Btn_Search, u"开始搜索", 3},  {Btn_Start, u"开始操作", 5},
        {Btn_About, u"关于程序", 6},   {Btn_Exit, u"退出程序", 7},
        {Btn_Open, u"浏览", 11},       {Btn_SoftCustom, u"软件定制", 12},
        {Opt_AddExt, u"添加后缀", 13}, {Opt_ReplaceStr, u"替换字符", 14},
    };
    // The table is indexed by id, so a reordered row shows up here as a wrong caption. Wrapping
    // the caption in Text makes the comparison go by characters, not by pointer.
    for (const auto& b : buttons) {
        EXPECT_EQ(Text(kControls[b.id].caption), b.caption);
        EXPECT_EQ(kControls[b.id].tabIndex, b.tabIndex);
    }
    EXPECT_EQ(Text(kMainWindow.font.face), u"微软雅黑");
    EXPECT_EQ(kMainWindow.font.points, 15.75f);
    EXPECT_EQ(kMainWindow.font.charset, 134);
    // A control's font is a pointer that may be null, so the test has to stop here before the next
    // line reads through it.
    ASSERT_NE(kControls[Lst_Result].font, nullptr);
    EXPECT_EQ(kControls[Lst_Result].font->points, 14.25f);
    EXPECT_EQ(kMainWindow.clientWidth, 10050.0f);
    EXPECT_EQ(kMainWindow.clientHeight, 7020.0f);
    EXPECT_TRUE(kControls[lbl_State].transparent);
}

// The expected Left is the list's right edge, 240 + 9615 = 9855, less the text's width at 315
// twips a wide character and 165 a narrow one. Thirty wide ones and "!" make 9450 + 165 = 9615,
// hence 240; forty make 12600, hence -2745.
TEST_F(FrmMain, StatusLineKeepsItsRightEdgeOnTheListsRightEdge) {
    const struct {
        const char* what;
        Text text;
        float left;
    } cases[] = {
        {"shorter than the ready text", u"短", 9855.0f - 315.0f},
        {"longer than the ready text", u"正在搜索文件，请稍后...",
         9855.0f - (10 * 315.0f + 3 * 165.0f)},
        {"as wide as the list: Left of the list", Text(30, u'字') + u"!", 240.0f},
        {"wider than the window: a negative Left, no clamp", Text(40, u'宽'), 9855.0f - 12600.0f},
        {"empty", u"", 9855.0f},
    };
    // All cases run on one window, so each text starts from the place the previous one left; a
    // Left worked out from the old position instead of the list's edge would drift.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        showStatus(main, c.text);
        EXPECT_EQ(status(), c.text);
        EXPECT_EQ(control(lbl_State).left, c.left);
        EXPECT_EQ(control(lbl_State).top, 5880.0f);
        expectStatusAligned();
    }
}

TEST_F(FrmMain, ExitButtonAndCloseBoxEndTheProgramAtOnce) {
    for (bool byButton : {true, false}) {
        // Each way out needs a window of its own, since the first pass ends with its window
        // destroyed.
        ModelWindow w;
        w.toolkit.type(Txt_Path, u"C:\\x\\");
        if (byButton) {
            w.toolkit.click(Btn_Exit);
        } else {
            w.toolkit.closeBox();
        }
        EXPECT_TRUE(w.toolkit.destroyed()) << byButton;
        EXPECT_TRUE(w.window.closed());
        EXPECT_EQ(w.toolkit.touchesAfterDestroy(), 0);
        w.toolkit.click(Btn_Search);  // a click that arrives afterwards reaches nothing
        EXPECT_EQ(w.toolkit.touchesAfterDestroy(), 0);
    }
}

TEST_F(FrmMain, EachControlsEventRunsItsOwnHandler) {
    clock.set(u"2026/12/22", u"9:30:05");
    toolkit.tick(Tmr_ShowTime);
    EXPECT_EQ(control(lbl_Date_Time).text, u"2026/12/22 9:30:05");
    // A tick writes the date label only; the status line gets no new text from it.
    EXPECT_TRUE(statusHistory().empty());

    toolkit.click(Btn_SoftCustom);
    // A fatal check, because the next line indexes the recorded requests.
    ASSERT_EQ(shell.requests().size(), 1u);
    EXPECT_EQ(shell.requests()[0].address, CustomPageAddress);
    EXPECT_EQ(status(), u"准备就绪");

    toolkit.click(Btn_About);
    ASSERT_EQ(shell.requests().size(), 2u);
    EXPECT_EQ(shell.requests()[1].address, AuthorPageAddress);
    EXPECT_EQ(status(), u"作者：Morvek");
    expectStatusAligned();

    // The Browse button is hidden, but its click still runs the Open dialog.
    toolkit.type(Txt_Path, u"C:\\old");
    toolkit.click(Btn_Open);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].which, FileDialog::Open);
    // The box held a path before the click, so finding it empty shows that the handler replaced
    // the text.
    EXPECT_EQ(path(), u"");

    // Labels and the list have no click of their own.
    for (ControlId id :
         {ControlId{Label1}, ControlId{Label3}, ControlId{lbl_State}, ControlId{Lst_Result}}) {
        toolkit.click(id);
    }
    // The counts and the status are still those from before the loop, so none of the four clicks
    // reached a button's handler.
    EXPECT_EQ(shell.requests().size(), 2u);
    EXPECT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(status(), u"作者：Morvek");
}

}  // namespace
}  // namespace tarvane
