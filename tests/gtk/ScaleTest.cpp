// The GTK window at the desktop's text scale: run by tests/gtk/with-text-dpi.sh on a display of its
// own whose Xft.dpi is TARVANE_TEST_DPI, as a desktop's large-text setting sets it. Every place
// and size grows by the fonts' factor, no text is clipped, the status line stays exact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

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

TEST_F(GtkWindowScale, ClientAreaAndEveryControlGrowByTheTextFactor) {
    Program program;
    EXPECT_NEAR(program.clientArea().get_width(), pixels(10050), 1);
    EXPECT_NEAR(program.clientArea().get_height(), pixels(7020), 1);
    for (const ControlSpec& design : kControls) {
        if (design.kind == ControlKind::Timer || design.id == Btn_Open) {
            continue;
        }
        SCOPED_TRACE(design.name);
        const Box box = program.box(design.id);
        if (design.kind == ControlKind::Line) {
            // Along its length; ten pixels thick across it at any scale, as on Windows.
            EXPECT_NEAR(box.x, pixels(design.left), 1);
            EXPECT_NEAR(box.width, pixels(design.width), 1);
            EXPECT_NEAR(box.y + box.height / 2, pixels(design.top), 1);
            EXPECT_DOUBLE_EQ(box.height, design.thicknessPx);
            continue;
        }
        EXPECT_NEAR(box.x, pixels(design.left), 1);
        EXPECT_NEAR(box.y, pixels(design.top), 1);
        if (design.autoSize) {
            continue;  // sized by their texts, which the next test checks
        }
        // The path box as the load handler widened it, over the hidden Browse button.
        const double width = design.id == Txt_Path ? 8290 : design.width;
        EXPECT_NEAR(box.width, pixels(width), 1);
        EXPECT_NEAR(box.height, pixels(design.height), 1);
    }
}

// GTK turns a font's points into pixels at the desktop's resolution: 15.75 points are 21 pixels
// at 96 DPI, 26.25 at 120 and 31.5 at 144, the same factor the places get.
TEST_F(GtkWindowScale, FontsKeepTheirPointSizesAtTheDesktopsResolution) {
    Program program;
    const struct {
        ControlId id;
        double points;
    } cases[] = {{Label1, 15.75},   {Btn_Search, 15.75}, {Opt_AddExt, 15.75},
                 {Txt_Path, 15.75}, {lbl_State, 15.75},  {Lst_Result, 14.25}};
    for (const auto& [id, points] : cases) {
        SCOPED_TRACE(kControls[id].name);
        Gtk::Widget* widget = &program.widget(id);
        if (id == Lst_Result) {
            widget = findByClass(*widget, "view");
            ASSERT_NE(widget, nullptr);
        }
        const Pango::FontDescription font = widget->get_pango_context()->get_font_description();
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
