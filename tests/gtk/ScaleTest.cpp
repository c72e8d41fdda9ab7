// The GTK window at the desktop's text scale: run by tests/gtk/with-text-dpi.sh on a display of its
// own whose Xft.dpi is TARVANE_TEST_DPI, as a desktop's large-text setting sets it. Every place
// and size grows by the fonts' factor, no text is clipped, the status line stays exact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/gtk/Driver.h"
#include "tests/posix/TempFolder.h"

namespace tarvane::gtk::testing {
namespace {

// The widget and every widget inside it.
void forEachDescendant(Gtk::Widget& widget, const std::function<void(Gtk::Widget&)>& visit) {
    visit(widget);
    for (Gtk::Widget* child = widget.get_first_child(); child != nullptr;
         child = child->get_next_sibling()) {
        forEachDescendant(*child, visit);
    }
}

// The resolution the display was given; 0 when the runner gave none.
double expectedDpi() {
    const char* dpi = std::getenv("TARVANE_TEST_DPI");
    return dpi != nullptr ? std::atof(dpi) : 0.0;
}

class GtkWindowScale : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GT(m_dpi, 0) << "run through with-text-dpi.sh, which sets TARVANE_TEST_DPI";
        // The setting the display carries is the one GTK took, or every check below is void.
        const int xftDpi = Gtk::Settings::get_default()->property_gtk_xft_dpi().get_value();
        ASSERT_DOUBLE_EQ(xftDpi / 1024.0, m_dpi);
    }
    // Logical pixels for twips at this resolution: 15 twips a pixel at 96 DPI.
    double pixels(double twips) const { return twips / 15.0 * m_dpi / 96.0; }

    const double m_dpi = expectedDpi();
};

// Whether the window has been laid out: a window is mapped before its first frame allocates the
// controls their places, and on a busy machine that frame may come late. The client area is
// given its size in the pass that gives the controls theirs.
bool laidOut(Program& program) {
    return pumpUntil([&] { return program.clientArea().get_width() > 0; });
}

// A control's edges in logical pixels of the client area.
struct Edges {
    double left, top, right, bottom;
};

std::string describe(const Edges& edges) {
    return std::to_string(edges.left) + ", " + std::to_string(edges.top) + " to " +
           std::to_string(edges.right) + ", " + std::to_string(edges.bottom);
}

// The box GTK draws a widget's border and background in.
Edges drawnEdges(Program& program, Gtk::Widget& widget) {
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(widget.gobj(), program.clientArea().gobj(), &bounds)) {
        return Edges{-1, -1, -1, -1};
    }
    return Edges{bounds.origin.x, bounds.origin.y, bounds.origin.x + bounds.size.width,
                 bounds.origin.y + bounds.size.height};
}

// The box GTK 4.8 gives assistive tools for a widget (its Component extents on the
// accessibility bus): the origin of the widget's own coordinates, which lies inside its CSS
// border and padding, and the width and height it lays its children out in. A screen reader's
// review and a magnifier go by this box.
Edges accessibleEdges(Program& program, Gtk::Widget& widget) {
    graphene_point_t origin;
    const graphene_point_t zero = GRAPHENE_POINT_INIT(0, 0);
    if (!gtk_widget_compute_point(widget.gobj(), program.clientArea().gobj(), &zero, &origin)) {
        return Edges{-1, -1, -1, -1};
    }
    return Edges{origin.x, origin.y, origin.x + widget.get_width(), origin.y + widget.get_height()};
}

// Every control's four edges are its place in twips times the text factor, within a pixel, both
// as drawn and as assistive tools read them; the line keeps the ten pixels the window gives it
// across its length. A label's size is its text's, and the window holds its width.
TEST_F(GtkWindowScale, EveryControlsFourEdgesAreItsPlaceTimesTheTextFactor) {
    Program program;
    ASSERT_TRUE(laidOut(program));
    EXPECT_NEAR(program.clientArea().get_width(), pixels(10050), 1);
    EXPECT_NEAR(program.clientArea().get_height(), pixels(7020), 1);
    for (const ControlSpec& design : kControls) {
        if (design.kind == ControlKind::Timer || design.id == Btn_Open) {
            continue;
        }
        SCOPED_TRACE(design.name);
        Gtk::Widget& widget = program.widget(design.id);
        Edges place{pixels(design.left), pixels(design.top), pixels(design.left + design.width),
                    pixels(design.top + design.height)};
        if (design.kind == ControlKind::Line) {
            place.top -= design.thicknessPx / 2.0;
            place.bottom += design.thicknessPx / 2.0;
        } else if (design.id == Txt_Path) {
            place.right = pixels(design.left + 8290);  // widened by the load handler
        } else if (design.autoSize) {
            place.right =
                pixels(program.toolkit.left(design.id) + program.toolkit.width(design.id));
            int textWidth = 0, textHeight = 0;
            dynamic_cast<Gtk::Label&>(widget).get_layout()->get_pixel_size(textWidth, textHeight);
            place.bottom = place.top + textHeight;
        }
        std::vector<std::pair<const char*, Gtk::Widget*>> readings{{"the control", &widget}};
        if (design.kind == ControlKind::ListBox) {
            // The list a screen reader names, inside its scroller.
            readings.emplace_back("its list", findByClass(widget, "view"));
            ASSERT_NE(readings.back().second, nullptr);
        }
        for (const auto& [what, reading] : readings) {
            for (const auto& [how, edges] :
                 {std::pair{"drawn", drawnEdges(program, *reading)},
                  std::pair{"read by assistive tools", accessibleEdges(program, *reading)}}) {
                SCOPED_TRACE(std::string(what) + " " + how + ": " + describe(edges) +
                             " for the place " + describe(place));
                EXPECT_NEAR(edges.left, place.left, 1);
                EXPECT_NEAR(edges.top, place.top, 1);
                EXPECT_NEAR(edges.right, place.right, 1);
                EXPECT_NEAR(edges.bottom, place.bottom, 1);
            }
        }
        if (design.kind == ControlKind::Line) {
            EXPECT_EQ(widget.get_height(), design.thicknessPx);
        }
    }
}

// GTK turns a font's points into pixels at the desktop's resolution: 15.75 points are 21 pixels
// at 96 DPI, 26.25 at 120 and 31.5 at 144, the same factor the places get.
TEST_F(GtkWindowScale, FontsKeepTheirPointSizesAtTheDesktopsResolution) {
    Program program;
    ASSERT_TRUE(laidOut(program));
    const struct {
        ControlId id;
        double points;
    } cases[] = {{Label1, 15.75},   {Btn_Search, 15.75}, {Opt_AddExt, 15.75},
                 {Txt_Path, 15.75}, {lbl_State, 15.75},  {Lst_Result, 14.25}};
    for (const auto& [id, points] : cases) {
        SCOPED_TRACE(kControls[id].name);
        const Pango::FontDescription font =
            program.textWidget(id).get_pango_context()->get_font_description();
        EXPECT_TRUE(font.get_size_is_absolute());
        EXPECT_NEAR(font.get_size(), points * m_dpi / 72 * PANGO_SCALE, 1);
    }
}

// Every caption and the status text fit the place the window gives them: the natural size each
// widget asks for is within what it was allocated, for each status text the window can show
// before a folder is listed.
TEST_F(GtkWindowScale, NoCaptionOrStatusTextIsClipped) {
    posix::TempFolder empty;
    Program program;
    ASSERT_TRUE(laidOut(program));
    // Whether the text each widget inside the control draws has the room it takes: a label's
    // (the control itself, or a button's caption) its laid out text, a text box's its line.
    const auto roomy = [&](ControlId id, std::string& report) {
        bool fits = true;
        forEachDescendant(program.widget(id), [&](Gtk::Widget& inner) {
            int needWidth = 0, needHeight = 0;
            if (auto* label = dynamic_cast<Gtk::Label*>(&inner)) {
                label->get_layout()->get_pixel_size(needWidth, needHeight);
            } else if (GTK_IS_TEXT(inner.gobj())) {
                int minimum = 0, ignored = 0;
                inner.measure(Gtk::Orientation::VERTICAL, -1, minimum, needHeight, ignored,
                              ignored);
            } else {
                return;
            }
            report += std::string(G_OBJECT_TYPE_NAME(inner.gobj())) + " needs " +
                      std::to_string(needWidth) + "x" + std::to_string(needHeight) + ", has " +
                      std::to_string(inner.get_width()) + "x" + std::to_string(inner.get_height()) +
                      "; ";
            fits = fits && needWidth <= inner.get_width() && needHeight <= inner.get_height();
        });
        return fits;
    };
    const auto fits = [&](ControlId id) {
        std::string report;
        EXPECT_TRUE(pumpUntil([&] { return report.clear(), roomy(id, report); }))
            << kControls[id].name << ": " << report;
        // And the window's edges cut none of it off.
        const Box box = program.box(id);
        EXPECT_GE(box.x, 0) << kControls[id].name;
        EXPECT_LE(box.right(), program.clientArea().get_width()) << kControls[id].name;
        EXPECT_LE(box.y + box.height, program.clientArea().get_height()) << kControls[id].name;
    };
    for (const ControlSpec& design : kControls) {
        const bool captioned =
            design.kind == ControlKind::Label || design.kind == ControlKind::CommandButton ||
            design.kind == ControlKind::OptionButton || design.kind == ControlKind::TextBox;
        if (captioned && design.id != Btn_Open) {
            fits(design.id);
        }
    }
    program.activate(Opt_AddExt);
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kNoExtension));
    fits(lbl_State);
    program.type(Txt_Path, empty.path());
    const Text done = Text(texts::kSearchDonePrefix) + u"0" + texts::kSearchDoneSuffix;
    ASSERT_TRUE(program.clickUntilStatus(Btn_Search, done));
    fits(lbl_State);
}

// The status line's right edge is the list's, on screen to the pixel and in twips exactly, for
// texts of different widths.
TEST_F(GtkWindowScale, StatusLineEndsExactlyAtTheListsRightEdge) {
    posix::TempFolder empty;
    Program program;
    ASSERT_TRUE(laidOut(program));
    const double listRight = program.box(Lst_Result).right();
    EXPECT_NEAR(listRight, pixels(9855), 1);
    const auto check = [&](const Text& text) {
        SCOPED_TRACE(utf8FromText(text));
        EXPECT_FLOAT_EQ(program.toolkit.left(lbl_State) + program.toolkit.width(lbl_State),
                        9855.0f);
        EXPECT_TRUE(pumpUntil([&] { return program.box(lbl_State).right() == listRight; }))
            << program.box(lbl_State).x << " + " << program.box(lbl_State).width << " against "
            << listRight;
    };
    program.activate(Opt_AddExt);
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kNoExtension));
    check(texts::kNoExtension);
    ASSERT_TRUE(program.clickUntilStatus(Btn_About, texts::kAuthorLine));
    check(texts::kAuthorLine);
    program.type(Txt_Path, empty.path());
    const Text done = Text(texts::kSearchDonePrefix) + u"0" + texts::kSearchDoneSuffix;
    ASSERT_TRUE(program.clickUntilStatus(Btn_Search, done));
    check(done);
}

}  // namespace
}  // namespace tarvane::gtk::testing
