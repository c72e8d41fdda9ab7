// The control layout every toolkit shares, on the window's own control table with the model's
// text widths: when labels are measured, where an owed alignment puts them, the tab order, the
// line's rectangle, the option buttons the text boxes cover, and twips turned into pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/layout/ControlLayout.h"
#include "platform/model/Toolkit.h"
#include "window/Controls.h"

namespace tarvane::layout {
namespace {

// The toolkit's side: texts measured by the model's rule at 96 DPI (15 twips a pixel), and every
// act recorded.
struct Recorder final : LayoutHooks {
    PixelSize measure(ControlId label, const Text* earlier) override {
        const Text& text = earlier != nullptr ? *earlier : texts.at(label);
        measured.push_back(text);
        return {static_cast<int>(model::Toolkit::textWidth(text) / 15.0f), 30};
    }
    void moveWidget(ControlId id, const PixelRect& place) override {
        moved.emplace_back(id, place);
    }
    void labelMoved(ControlId label) override { labelsMoved.push_back(label); }
    void coverOption(ControlId option, std::span<const Cover> covers) override {
        std::vector<ControlId> boxes;
        for (const Cover& cover : covers) {
            boxes.push_back(cover.textBox);
            parts.push_back(cover.part);
        }
        covered[option] = boxes;
    }

    std::map<ControlId, Text> texts;
    std::vector<Text> measured;
    std::vector<std::pair<ControlId, PixelRect>> moved;
    std::vector<ControlId> labelsMoved;
    std::map<ControlId, std::vector<ControlId>> covered;
    std::vector<PixelRect> parts;
};

class ControlLayoutTest : public ::testing::Test {
  protected:
    explicit ControlLayoutTest(
        ControlLayout::Captions captions = ControlLayout::Captions::Measured) {
        for (const ControlSpec& design : kControls) {
            hooks.texts[design.id] = design.caption;
        }
        layout.create(kControls, PixelGrid(), captions);
    }
    // The program sets a label's text, as a toolkit tells the layout.
    void setText(ControlId label, const Text& text) {
        layout.textChanged(label, [&] { return hooks.texts.at(label); });
        hooks.texts[label] = text;
    }

    Recorder hooks;
    ControlLayout layout{hooks};
};

TEST_F(ControlLayoutTest, ALabelIsMeasuredOnceWhenSeenAndNeverForTextsNobodySaw) {
    EXPECT_TRUE(hooks.measured.empty()) << "made: nothing is measured yet";
    EXPECT_TRUE(layout.owesPlace(lbl_State));
    for (const char16_t* text : {u"正在搜索", u"已找到 1 个", u"已找到 2 个"}) {
        setText(lbl_State, text);
    }
    EXPECT_TRUE(hooks.measured.empty());
    // Handed to the screen: the latest text alone, once.
    const PixelRect place = layout.settle(lbl_State);
    EXPECT_EQ(hooks.measured, std::vector<Text>{u"已找到 2 个"});
    EXPECT_EQ(place.width, static_cast<int>(model::Toolkit::textWidth(u"已找到 2 个") / 15));
    EXPECT_EQ(place.height, 30);
    EXPECT_FALSE(layout.owesPlace(lbl_State));
    layout.settle(lbl_State);
    EXPECT_EQ(layout.width(lbl_State), model::Toolkit::textWidth(u"已找到 2 个"));
    EXPECT_EQ(hooks.measured.size(), 1u) << "a measured text is not measured again";
    // A read measures on demand.
    setText(lbl_State, u"完成");
    EXPECT_EQ(layout.width(lbl_State), model::Toolkit::textWidth(u"完成"));
    EXPECT_EQ(hooks.measured.size(), 2u);
    // A label that does not size itself keeps its width, and a text box is never measured.
    setText(Txt_Ext, u"txt");
    EXPECT_EQ(layout.width(Txt_Ext), 1695.0f);
    EXPECT_EQ(hooks.measured.size(), 2u);
}

class TableWidths : public ControlLayoutTest {
  protected:
    TableWidths() : ControlLayoutTest(ControlLayout::Captions::TableWidths) {}
};

TEST_F(TableWidths, CaptionsKeepTheTableWidthsUntilTheTextChanges) {
    EXPECT_FALSE(layout.owesPlace(lbl_State));
    EXPECT_EQ(layout.width(lbl_State), 1260.0f);
    EXPECT_TRUE(hooks.measured.empty());
    setText(lbl_State, u"正在搜索");
    EXPECT_TRUE(layout.owesPlace(lbl_State));
    EXPECT_EQ(layout.width(lbl_State), model::Toolkit::textWidth(u"正在搜索"));
}

TEST_F(ControlLayoutTest, AnOwedAlignmentTakesTheWidthOfTheTextItWasAskedWith) {
    const float right = 240.0f + 9615.0f;  // the list's right edge
    setText(lbl_State, u"作者：Morvek");
    layout.alignRight(lbl_State, Lst_Result);
    EXPECT_TRUE(hooks.measured.empty()) << "the alignment waits for the label to be seen";
    EXPECT_EQ(hooks.labelsMoved, std::vector<ControlId>{lbl_State});
    // Set again before it was seen: the place is by the first text, the width the new one's.
    setText(lbl_State, u"准备就绪");
    setText(lbl_State, u"完成");
    const PixelRect place = layout.settle(lbl_State);
    EXPECT_EQ(hooks.measured, (std::vector<Text>{u"作者：Morvek", u"完成"}));
    EXPECT_EQ(layout.left(lbl_State), right - model::Toolkit::textWidth(u"作者：Morvek"));
    EXPECT_EQ(layout.width(lbl_State), model::Toolkit::textWidth(u"完成"));
    EXPECT_EQ(place.x, layout.grid().x(layout.left(lbl_State)));
    // A later text does not move it again.
    setText(lbl_State, u"已找到 12 个");
    EXPECT_EQ(layout.left(lbl_State), right - model::Toolkit::textWidth(u"作者：Morvek"));

    // Seen at once (its width read) when aligned: the place is exact now.
    layout.alignRight(lbl_State, Lst_Result);
    EXPECT_EQ(layout.left(lbl_State), right - model::Toolkit::textWidth(u"已找到 12 个"));
}

TEST_F(ControlLayoutTest, SetLeftAndSetWidthReplaceWhatIsOwed) {
    setText(lbl_State, u"作者：Morvek");
    layout.alignRight(lbl_State, Lst_Result);
    setText(lbl_State, u"完成");
    layout.setLeft(lbl_State, 600.0f);
    EXPECT_EQ(layout.left(lbl_State), 600.0f);
    EXPECT_EQ(hooks.measured, std::vector<Text>{u"完成"}) << "the earlier text is not needed";

    // setWidth works out the owed place first, by the width the label had.
    setText(lbl_State, u"作者：Morvek");
    layout.alignRight(lbl_State, Lst_Result);
    layout.setWidth(lbl_State, 3000.0f);
    EXPECT_EQ(layout.left(lbl_State),
              240.0f + 9615.0f - model::Toolkit::textWidth(u"作者：Morvek"));
    EXPECT_EQ(layout.width(lbl_State), 3000.0f);

    EXPECT_THROW(layout.alignRight(Txt_Ext, Lst_Result), Failure) << "only a label aligns";
}

TEST_F(ControlLayoutTest, ControlsAreMadeInTabOrderThoseWithoutAPlaceLast) {
    std::vector<ControlId> expected(kControlCount);
    for (const ControlSpec& design : kControls) {
        if (design.tabIndex >= 0) {
            expected.at(static_cast<std::size_t>(design.tabIndex)) = design.id;
        }
    }
    // The line and the timer have no tab index: last, in the table's order.
    expected.at(kControlCount - 2) = Line1;
    expected.at(kControlCount - 1) = Tmr_ShowTime;
    EXPECT_EQ(layout.tabOrder(), expected);
}

TEST_F(ControlLayoutTest, PlacingAllMovesEachWidgetOnceAndCoversTheOptionButtons) {
    layout.placeAll();
    std::vector<ControlId> widgets;
    for (const auto& [id, place] : hooks.moved) {
        widgets.push_back(id);
    }
    EXPECT_EQ(widgets.size() + hooks.labelsMoved.size(), kControlCount - 1u) << "all but the timer";
    // Where an option button reaches under a text box beside it, the text box covers that part.
    EXPECT_EQ(hooks.covered.at(Opt_AddExt), std::vector<ControlId>{Txt_Ext});
    EXPECT_EQ(hooks.covered.at(Opt_ReplaceStr), std::vector<ControlId>{Txt_Replace1});
    // Opt_AddExt (300, 5340, 1815 x 420) under Txt_Ext (2040, 5280, 1695 x 510): from x 2040 to
    // its right edge 2115, all of its height; 15 twips a pixel.
    ASSERT_FALSE(hooks.parts.empty());
    const PixelRect part = hooks.parts.front();
    EXPECT_EQ(part.x, 2040 / 15 - 300 / 15);
    EXPECT_EQ(part.y, 0);
    EXPECT_EQ(part.width, 2115 / 15 - 2040 / 15);
    EXPECT_EQ(part.height, 420 / 15);

    // A text box moved away uncovers the option button; a label moving changes no cover.
    hooks.covered.clear();
    layout.setLeft(Txt_Ext, 4000.0f);
    EXPECT_TRUE(hooks.covered.at(Opt_AddExt).empty());
    hooks.covered.clear();
    layout.setLeft(lbl_State, 100.0f);
    EXPECT_TRUE(hooks.covered.empty());
}

// Twips become pixels through the resolution; the line runs through its place, its thickness
// centred on it; sizes are the pixels between the edges or their own length, and a label's size
// is always its own.
struct GridCase {
    double dpi;
    PixelGrid::Sizes sizes;
    ControlSpec control;
    PixelRect expected;
};

TEST(ControlLayoutGrid, PlacesInPixels) {
    constexpr auto kEdges = PixelGrid::Sizes::BetweenEdges;
    constexpr auto kOwn = PixelGrid::Sizes::OwnLength;
    constexpr ControlKind kLine = ControlKind::Line, kBox = ControlKind::TextBox;
    const std::vector<GridCase> cases{
        // The window's own line, at the three scales the desktop offers.
        {96,
         kEdges,
         {0, "line", kLine, u"", 7320, 5520, 720, 0, -1, false, false, {}, {}, 0, 10},
         {488, 363, 48, 10}},
        {120,
         kEdges,
         {0, "line", kLine, u"", 7320, 5520, 720, 0, -1, false, false, {}, {}, 0, 10},
         {610, 455, 60, 10}},
        {144,
         kOwn,
         {0, "line", kLine, u"", 7320, 5520, 720, 0, -1, false, false, {}, {}, 0, 10},
         {732, 547, 72, 10}},
        // Upright, from bottom to top: its thickness about its x; a line of no thickness has one.
        {96,
         kEdges,
         {0, "up", kLine, u"", 300, 600, 0, -300, -1, false, false, {}, {}, 0, 3},
         {19, 19, 3, 23}},
        {96,
         kOwn,
         {0, "thin", kLine, u"", 300, 600, 150, 0, -1, false, false, {}, {}, 0, 0},
         {20, 40, 10, 1}},
        // 100 twips from 100 at 96 DPI: edges 7 and 13 pixels, its own length 7.
        {96, kEdges, {0, "box", kBox, u"", 100, 100, 100, 100, 0}, {7, 7, 6, 6}},
        {96, kOwn, {0, "box", kBox, u"", 100, 100, 100, 100, 0}, {7, 7, 7, 7}},
        {96, kEdges, {0, "label", ControlKind::Label, u"", 100, 100, 100, 100, 0}, {7, 7, 7, 7}},
    };
    for (const GridCase& c : cases) {
        Recorder hooks;
        ControlLayout layout(hooks);
        layout.create(std::span(&c.control, 1), PixelGrid(c.dpi, c.dpi, c.sizes),
                      ControlLayout::Captions::TableWidths);
        const PixelRect got = layout.pixelPlace(0);
        EXPECT_EQ(std::vector({got.x, got.y, got.width, got.height}),
                  std::vector({c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.control.name << " at " << c.dpi << " DPI";
    }
    // Back from pixels, and a resolution that is no number of dots is the unscaled one.
    EXPECT_EQ(PixelGrid(120, 144, kOwn).twipsX(10), 120.0f);
    EXPECT_EQ(PixelGrid(120, 144, kOwn).twipsY(10), 100.0f);
    EXPECT_EQ(PixelGrid(0, -1, kOwn).x(1500), 100);
}

}  // namespace
}  // namespace tarvane::layout
