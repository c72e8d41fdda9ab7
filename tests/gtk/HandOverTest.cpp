// The GTK toolkit's hand-over over a small control table of its own in a real window: a label
// aligned to an edge and measured when it is seen, showHeldNow inside a handler (its frame drawn,
// no handler run meanwhile), and rewritten rows that have widgets following while a handler runs.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/gtk/Toolkit.h"
#include "tests/gtk/Driver.h"

namespace tarvane::gtk::testing {
namespace {

enum TestControl : ControlId { Status, List, Start, Other, kTestControls };

using K = ControlKind;
constexpr WindowSpec kWindow{u"Hand-over test", 6000, 4500, {u"微软雅黑", 15.75f, 134, 400}};
// clang-format off
constexpr std::array<ControlSpec, kTestControls> kTable{{
    // id     name      kind               caption     Left  Top   Width Height Tab autoSize
    {Status, "Status", K::Label,         u"准备就绪", 3000,  120, 1260,  420, -1, true},
    {List,   "List",   K::ListBox,       u"",          120,  720, 5000, 2400, 0},
    {Start,  "Start",  K::CommandButton, u"开始",      120, 3600, 1455,  495, 1},
    {Other,  "Other",  K::CommandButton, u"别的",     1800, 3600, 1455,  495, 2},
}};
// clang-format on

class Events final : public WindowEvents {
  public:
    void onClick(ControlId id) override {
        clicks.push_back(id);
        if (id == Start && body) {
            body();
        }
    }
    void onTimer(ControlId) override {}
    void onCloseRequest() override {}
    MenuItem listMenuItem() override { return {}; }
    void onUndo() override {}

    std::function<void()> body;
    std::vector<ControlId> clicks;
};

class GtkHandOver : public ::testing::Test {
  protected:
    void SetUp() override {
        m_toolkit.createWindow(kWindow, kTable, m_events);
        m_toolkit.showWindow(Start);
        ASSERT_TRUE(pumpUntil([&] { return m_toolkit.window()->get_mapped(); }));
        ASSERT_TRUE(pumpUntilDrawn(*m_toolkit.window()));
    }
    void TearDown() override {
        m_toolkit.destroyWindow();
        pumpFor(20);
    }

    Gtk::Widget& widget(ControlId id) {
        return *findWidget(*m_toolkit.window(), kTable[static_cast<std::size_t>(id)].name);
    }
    Gtk::Label& label() { return static_cast<Gtk::Label&>(widget(Status)); }
    double right(ControlId id) {
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(widget(id).gobj(), m_toolkit.window()->get_child()->gobj(),
                                       &bounds)) {
            return -1;
        }
        return bounds.origin.x + bounds.size.width;
    }
    // Runs `body` inside the click handler of Start, as a real click runs a handler.
    void insideHandler(std::function<void()> body) {
        m_events.body = std::move(body);
        g_signal_emit_by_name(widget(Start).gobj(), "clicked");
        m_events.body = nullptr;
    }
    // The texts of the row widgets the list view has made, top to bottom.
    std::vector<std::string> rows() {
        std::vector<std::string> texts;
        Gtk::Widget* view = findByClass(widget(List), "view");
        for (Gtk::Widget* row = view->get_first_child(); row != nullptr;
             row = row->get_next_sibling()) {
            if (auto* text = dynamic_cast<Gtk::Label*>(row->get_first_child())) {
                texts.push_back(text->get_text());
            }
        }
        return texts;
    }

    Events m_events;
    gtk::Toolkit m_toolkit;
};

TEST_F(GtkHandOver, ALabelAlignedRightEndsAtTheEdgeWheneverItIsSeen) {
    const auto listRight = [&] { return m_toolkit.left(List) + m_toolkit.width(List); };
    const auto naturalWidth = [&] {
        int minimum = 0, natural = 0, ignored = 0;
        label().measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        return static_cast<float>(natural) * 15.0f;
    };
    m_toolkit.setText(Status, u"短");
    m_toolkit.alignRight(Status, List);
    EXPECT_FLOAT_EQ(m_toolkit.width(Status), naturalWidth());
    EXPECT_FLOAT_EQ(m_toolkit.left(Status) + m_toolkit.width(Status), listRight());
    EXPECT_TRUE(pumpUntil([&] { return right(Status) == right(List); }))
        << right(Status) << " against " << right(List);

    float alignedLeft = 0, realignedLeft = 0;
    insideHandler([&] {
        m_toolkit.setText(Status, u"再一段");
        m_toolkit.alignRight(Status, List);
        // A text set after the alignment keeps the place the aligned text gave...
        m_toolkit.setText(Status, u"最后一段更长的文字");
        EXPECT_EQ(label().get_text().raw(), "短") << "held while the handler runs";
        alignedLeft = m_toolkit.left(Status);
        // ...until it is aligned again; the reads are true at once.
        m_toolkit.alignRight(Status, List);
        realignedLeft = m_toolkit.left(Status);
        EXPECT_FLOAT_EQ(m_toolkit.left(Status) + m_toolkit.width(Status), listRight());
    });
    EXPECT_GT(alignedLeft, realignedLeft) << "the longer text moved it left";
    EXPECT_EQ(label().get_text().raw(), "最后一段更长的文字");
    EXPECT_FLOAT_EQ(m_toolkit.width(Status), naturalWidth());
    EXPECT_TRUE(pumpUntil([&] { return right(Status) == right(List); }))
        << right(Status) << " against " << right(List);
}

TEST_F(GtkHandOver, ShowHeldNowDrawsTheHeldLabelAndRunsNoHandlerMeanwhile) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget(Status).gobj());
    ASSERT_NE(clock, nullptr);
    std::string shownAfter;
    gint64 framesBefore = 0, framesAfter = 0;
    std::vector<ControlId> clicksDuringShowing;
    insideHandler([&] {
        m_toolkit.setText(Status, u"请稍后...");
        m_toolkit.alignRight(Status, List);
        // A click that comes while the frame is awaited, first of all that is waiting.
        Glib::signal_idle().connect_once(
            [&] { g_signal_emit_by_name(widget(Other).gobj(), "clicked"); }, Glib::PRIORITY_HIGH);
        const std::size_t clicks = m_events.clicks.size();
        framesBefore = gdk_frame_clock_get_frame_counter(clock);
        m_toolkit.showHeldNow();
        framesAfter = gdk_frame_clock_get_frame_counter(clock);
        shownAfter = label().get_text().raw();
        clicksDuringShowing.assign(m_events.clicks.begin() + static_cast<std::ptrdiff_t>(clicks),
                                   m_events.clicks.end());
        // The place went with the frame.
        EXPECT_EQ(right(Status), right(List));
    });
    EXPECT_EQ(shownAfter, "请稍后...");
    EXPECT_GT(framesAfter, framesBefore) << "no frame was drawn";
    EXPECT_EQ(clicksDuringShowing, std::vector<ControlId>{});
    // The click waited and runs once the handler has returned, from the main loop.
    EXPECT_TRUE(pumpUntil([&] { return m_events.clicks.back() == Other; }));
}

TEST_F(GtkHandOver, RewrittenRowsWithWidgetsFollowWhileTheHandlerRuns) {
    constexpr int kEntries = 400;  // more than the rows the view makes widgets for
    for (int i = 0; i < kEntries; ++i) {
        m_toolkit.appendItem(List, u"old " + decimal(i));
    }
    ASSERT_TRUE(pumpUntil([&] { return !rows().empty() && rows().front() == "old 0"; }));
    bool followed = false;
    insideHandler([&] {
        for (Int16 i = 0; i < kEntries; ++i) {
            m_toolkit.setItem(List, i, u"new " + decimal(i));
        }
        followed = pumpUntil([&] {
            m_toolkit.processPendingEvents();
            const std::vector<std::string> now = rows();
            return !now.empty() && now.front() == "new 0";
        });
    });
    EXPECT_TRUE(followed) << "the rows on screen waited for the handler's end";
    // Every row with a widget shows its entry once the handler has returned.
    const auto allNew = [&] {
        const std::vector<std::string> shown = rows();
        return !shown.empty() &&
               std::all_of(shown.begin(), shown.end(),
                           [](const std::string& row) { return row.rfind("new ", 0) == 0; });
    };
    EXPECT_TRUE(pumpUntil(allNew)) << ::testing::PrintToString(rows());
}

}  // namespace
}  // namespace tarvane::gtk::testing
