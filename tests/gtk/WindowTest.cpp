// The real GTK window as it starts and as it lays its controls out: places and sizes in twips
// and on screen, the fonts and colours from the window's style, the focus and the tab order,
// the status-line rule with real fonts, and closing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/Texts.h"
#include "tests/TabOrder.h"
#include "tests/gtk/Driver.h"
#include "tests/posix/TempFolder.h"
#include "window/Pages.h"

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

    EXPECT_EQ(program.window.operationMode(), OperationMode::None);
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

TEST(GtkWindow, OffersTheCloseBoxAlone) {
    Program program;
    Gtk::Widget* titlebar = program.gtkWindow().get_titlebar();
    ASSERT_NE(titlebar, nullptr);
    EXPECT_NE(findByClass(*titlebar, "close"), nullptr);
    EXPECT_EQ(findByClass(*titlebar, "minimize"), nullptr);
    EXPECT_EQ(findByClass(*titlebar, "maximize"), nullptr);
}

// The font a widget's text is laid out in, as its style gives it: families and size in pixels.
std::string fontOf(Gtk::Widget& widget) {
    const Pango::FontDescription font = widget.get_pango_context()->get_font_description();
    const double size = static_cast<double>(font.get_size()) / PANGO_SCALE;
    const double pixels = font.get_size_is_absolute() ? size : size * 96 / 72;
    char text[32];
    std::snprintf(text, sizeof text, " %.2fpx", pixels);
    return font.get_family().raw() + text;
}

TEST(GtkWindow, TakesFontsAndColoursFromTheWindowsStyle) {
    Program program;
    const std::string families =
        "微软雅黑,Microsoft YaHei,WenQuanYi Micro Hei,Noto Sans CJK SC,Source Han Sans SC,"
        "sans-serif";
    for (ControlId id : {Label1, lbl_State, Txt_Path, Btn_Search, Opt_AddExt}) {
        // 15.75 points at 96 dots an inch
        EXPECT_EQ(fontOf(program.widget(id)), families + " 21.00px") << kControls[id].name;
    }
    // The rows of the list, inside it, take the list's own size.
    Gtk::Widget* view = findByClass(program.widget(Lst_Result), "view");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(fontOf(*view), families + " 19.00px");  // 14.25 pt

    // What the text is drawn in: the first of the families the machine has.
    auto context = program.widget(lbl_State).get_pango_context();
    auto font = context->load_font(context->get_font_description());
    ASSERT_TRUE(font);
    EXPECT_NE(font->describe().get_family().raw().find("WenQuanYi Micro Hei"), std::string::npos);

    const auto colourOf = [&](ControlId id) {
        GdkRGBA colour;
        gtk_style_context_get_color(program.widget(id).get_style_context()->gobj(), &colour);
        return std::vector<int>{static_cast<int>(colour.red * 255 + 0.5),
                                static_cast<int>(colour.green * 255 + 0.5),
                                static_cast<int>(colour.blue * 255 + 0.5)};
    };
    EXPECT_EQ(colourOf(lbl_State), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(colourOf(lbl_Date_Time), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(colourOf(Label3), (std::vector<int>{0, 128, 0}));
}

TEST(GtkWindow, PutsEveryControlAtItsDesignPlace) {
    Program program;
    for (const ControlSpec& design : kControls) {
        if (design.kind == ControlKind::Timer || design.id == Btn_Open) {
            continue;
        }
        const Box box = program.box(design.id);
        if (design.kind == ControlKind::Line) {
            // From (488, 368) to (536, 368), ten pixels thick around it.
            EXPECT_DOUBLE_EQ(box.x, 488);
            EXPECT_DOUBLE_EQ(box.width, 48);
            EXPECT_DOUBLE_EQ(box.y, 363);
            EXPECT_DOUBLE_EQ(box.height, 10);
            continue;
        }
        EXPECT_NEAR(box.x, design.left / 15, 0.5) << design.name;
        EXPECT_NEAR(box.y, design.top / 15, 0.5) << design.name;
        if (design.autoSize || design.id == Txt_Path) {
            continue;  // sized by their texts, or widened by the load handler
        }
        EXPECT_NEAR(box.width, design.width / 15, 0.5) << design.name;
        EXPECT_NEAR(box.height, design.height / 15, 0.5) << design.name;
    }
}

// The widget a pointer at (x, y) of the client area reaches: the control, or one inside it.
bool pointerReaches(Program& program, double x, double y, ControlId id) {
    GtkWidget* hit = gtk_widget_pick(program.clientArea().gobj(), x, y, GTK_PICK_DEFAULT);
    GtkWidget* control = program.widget(id).gobj();
    return hit != nullptr && (hit == control || gtk_widget_is_ancestor(hit, control));
}

// Where an option button's place reaches under a text box (75 twips under Txt_Ext, 195 under
// Txt_Replace1), the text box is on top and takes the pointer, as in the Windows program.
TEST(GtkWindow, TextBoxesLieAboveTheOptionButtonsThatReachUnderThem) {
    Program program;
    const struct {
        ControlId option, box;
    } cases[] = {{Opt_AddExt, Txt_Ext}, {Opt_ReplaceStr, Txt_Replace1}};
    for (const auto& [option, box] : cases) {
        SCOPED_TRACE(kControls[option].name);
        const Box under = program.box(option), over = program.box(box);
        ASSERT_LT(over.x, under.right());  // they do overlap
        const double y = under.y + under.height / 2;
        EXPECT_TRUE(pointerReaches(program, (over.x + under.right()) / 2, y, box));
        EXPECT_TRUE(pointerReaches(program, under.right() - 0.5, y, box));
        // Left of the text box the option button takes the pointer itself.
        EXPECT_TRUE(pointerReaches(program, over.x - 1, y, option));
        // And it is drawn under the text box: the Fixed draws its children in their order.
        bool drawnLater = false;
        for (Gtk::Widget* next = program.widget(option).get_next_sibling(); next != nullptr;
             next = next->get_next_sibling()) {
            drawnLater = drawnLater || next == &program.widget(box);
        }
        EXPECT_TRUE(drawnLater);
    }
}

// Tab walks the window's tab order, the same table the Windows program's test walks: every
// control that takes the focus, round to the path box again; once an option button is chosen,
// the group is entered at it alone. Shift+Tab walks it backwards.
TEST(GtkWindow, TabMovesTheFocusInTheTablesOrder) {
    Program program;
    const auto owner = [&]() -> ControlId {
        Gtk::Widget* focus = program.gtkWindow().get_focus();
        for (const ControlSpec& design : kControls) {
            if (design.kind == ControlKind::Timer || focus == nullptr) {
                continue;
            }
            Gtk::Widget& control = program.widget(design.id);
            if (focus == &control || focus->is_ancestor(control)) {
                return design.id;
            }
        }
        return -1;
    };
    ASSERT_EQ(owner(), Txt_Path);
    for (const ControlId chosen :
         {-1, static_cast<int>(Opt_AddExt), static_cast<int>(Opt_ReplaceStr)}) {
        SCOPED_TRACE(chosen >= 0 ? kControls[chosen].name : "none chosen");
        if (chosen >= 0) {
            // A click of the mouse: the button is chosen and takes the focus.
            program.activate(chosen);
            program.widget(chosen).grab_focus();
            pumpFor(5);
            ASSERT_TRUE(dynamic_cast<Gtk::CheckButton&>(program.widget(chosen)).get_active());
        }
        for (const bool backward : {false, true}) {
            SCOPED_TRACE(backward ? "Shift+Tab" : "Tab");
            const ControlId from = owner();
            const std::size_t steps = taborder::cycle(chosen).size() + 1;
            std::vector<ControlId> visited;
            for (std::size_t step = 0; step < steps; ++step) {
                program.gtkWindow().child_focus(backward ? Gtk::DirectionType::TAB_BACKWARD
                                                         : Gtk::DirectionType::TAB_FORWARD);
                pumpFor(5);
                visited.push_back(owner());
            }
            EXPECT_EQ(visited, taborder::expectedWalk(chosen, from, steps, backward));
        }
    }
}

// The status line after each of several texts of different widths, with the fonts GTK draws in.
TEST(GtkWindow, StatusLineEndsAtTheListsRightEdgeWithRealFonts) {
    posix::TempFolder empty;
    Program program;
    std::vector<float> widths;
    const auto check = [&](const Text& text) {
        SCOPED_TRACE(utf8FromText(text));
        EXPECT_EQ(program.statusText(), text);
        const float left = program.toolkit.left(lbl_State);
        const float width = program.toolkit.width(lbl_State);
        EXPECT_FLOAT_EQ(left + width, 9855.0f);
        // The label is as wide as its text in its font, and it is where the program put it.
        int minimum = 0, natural = 0, ignored = 0;
        program.widget(lbl_State).measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural,
                                          ignored, ignored);
        EXPECT_FLOAT_EQ(width, natural * 15.0f);
        EXPECT_TRUE(pumpUntil([&] { return program.box(lbl_State).right() == 657; }))
            << program.box(lbl_State).x << " + " << program.box(lbl_State).width;
        EXPECT_DOUBLE_EQ(program.box(lbl_State).y, 392);
        widths.push_back(width);
    };

    program.activate(Opt_AddExt);
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kNoExtension));
    check(texts::kNoExtension);
    ASSERT_TRUE(program.clickUntilStatus(Btn_About, texts::kAuthorLine));
    check(texts::kAuthorLine);
    program.activate(Opt_ReplaceStr);
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kBadInput));
    check(texts::kBadInput);
    program.type(Txt_Path, empty.path());
    const Text done = Text(texts::kSearchDonePrefix) + u"0" + texts::kSearchDoneSuffix;
    ASSERT_TRUE(program.clickUntilStatus(Btn_Search, done));
    check(done);

    // Each text its own width: a shorter one moved the label right, a longer one left.
    EXPECT_GT(widths[0], widths[1]);
    EXPECT_LT(widths[1], widths[2]);
    EXPECT_GT(widths[3], widths[2]);
}

// A label's width is measured apart from the label: for texts of every kind the measure is the
// width the label itself asks for once it shows the text.
TEST(GtkWindow, LabelsAreMeasuredAsTheyLayTheirTextsOut) {
    Program program;
    const std::vector<Text> texts = {
        u"OK",
        u"请稍后...(32766/32767)",
        u"操作出错！(文件未找到)",
        u"iiiiWWWW  ",
        u"tab\there",
        u"two\nlines",
        u"\U0001F4F7 photo",
        Text(u"nul\0inside", 10),
        u"",
    };
    for (const Text& text : texts) {
        SCOPED_TRACE(utf8FromText(text));
        program.toolkit.setText(lbl_State, text);
        int minimum = 0, natural = 0, ignored = 0;
        program.widget(lbl_State).measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural,
                                          ignored, ignored);
        EXPECT_FLOAT_EQ(program.toolkit.width(lbl_State), natural * 15.0f);
        EXPECT_FLOAT_EQ(program.toolkit.left(lbl_State), 8640.0f);  // no rule applied here
    }
}

// While a replace runs, the status line's text, width and place read back at once after every
// change, while the widget gets them at most 20 times a second and the last ones at the end.
// The run is made long enough for several hand-overs by the test itself: each of its steps lets
// events run once at least, and each such round pauses (6,000 steps of 50 us: 0.3 s at least,
// whatever the machine; a fast machine replaces 6,000 entries in 40 ms, less than one interval).
TEST(GtkWindow, StatusLineIsTrueAtOnceWhileItsWidgetIsHeld) {
    constexpr int kEntries = 6000;
    constexpr gulong kPauseUs = 50;
    Program program;
    for (int i = 0; i < kEntries; ++i) {
        program.window.appendEntry(u"/home/u/photos/IMG_" + decimal(i) + u".jpg");
    }
    program.activate(Opt_ReplaceStr);
    program.type(Txt_Replace1, "IMG");
    program.type(Txt_Replace2, "PIC");
    ASSERT_TRUE(pumpUntilDrawn(program.gtkWindow()));

    auto* label = dynamic_cast<Gtk::Label*>(&program.widget(lbl_State));
    ASSERT_NE(label, nullptr);
    std::vector<gint64> handedOver;
    auto notified = label->property_label().signal_changed().connect(
        [&] { handedOver.push_back(g_get_monotonic_time()); });

    const Text progress = Text(texts::kPleaseWait) + u"(";
    int samples = 0, lagging = 0;
    std::vector<std::string> failures;
    // Runs inside the replace's own event processing, between two entries.
    sigc::connection sampler = Glib::signal_timeout().connect(
        [&] {
            const Text now = program.toolkit.text(lbl_State);
            if (now.rfind(progress, 0) != 0) {
                return true;
            }
            ++samples;
            const float left = program.toolkit.left(lbl_State);
            const float width = program.toolkit.width(lbl_State);
            if (left + width != 9855.0f) {
                failures.push_back(utf8FromText(now) + ": " + std::to_string(left) + " + " +
                                   std::to_string(width));
            }
            if (label->get_text().raw() != utf8FromText(now)) {
                ++lagging;
            }
            return true;
        },
        1);
    {
        SlowEventRounds slow(kPauseUs);
        ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationDone));
    }
    sampler.disconnect();
    notified.disconnect();

    EXPECT_EQ(failures, std::vector<std::string>{});
    ASSERT_GT(samples, 10);
    EXPECT_GT(lagging, 0) << "the widget took every text at once";
    // Hand-overs inside the run come at least 50 ms apart; the last one comes at the end.
    ASSERT_GE(handedOver.size(), 2u);
    for (std::size_t i = 1; i + 1 < handedOver.size(); ++i) {
        EXPECT_GE(handedOver[i] - handedOver[i - 1], 49000) << "hand-over " << i;
    }
    EXPECT_EQ(label->get_text().raw(), utf8FromText(texts::kOperationDone));
    EXPECT_TRUE(pumpUntil([&] { return program.box(lbl_State).right() == 657; }));
    // The rows on screen show the rewritten entries as soon as the run has ended.
    Gtk::Widget* view = findByClass(program.widget(Lst_Result), "view");
    ASSERT_NE(view, nullptr);
    auto* firstRow = dynamic_cast<Gtk::Label*>(view->get_first_child()->get_first_child());
    ASSERT_NE(firstRow, nullptr);
    EXPECT_EQ(firstRow->get_text().raw(), "/home/u/photos/PIC_0.jpg");
}

TEST(GtkWindow, AboutShowsTheAuthorAndBothLinksAskTheBrowser) {
    Program program;
    std::remove(linkRecord().c_str());
    ASSERT_TRUE(program.clickUntilStatus(Btn_About, texts::kAuthorLine));
    EXPECT_TRUE(pumpUntil([&] { return program.box(lbl_State).right() == 657; }));
    const auto requests = [] {
        std::vector<std::string> lines;
        std::ifstream in(linkRecord());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    };
    const std::string author = utf8FromText(AuthorPageAddress);
    const std::string custom = utf8FromText(CustomPageAddress);
    // The browser is another process: its record comes when it has run.
    EXPECT_TRUE(pumpUntil([&] { return requests().size() == 1; }, 10000));
    EXPECT_EQ(requests(), std::vector<std::string>{author});

    program.activate(Btn_SoftCustom);
    EXPECT_TRUE(pumpUntil([&] { return requests().size() == 2; }, 10000));
    EXPECT_EQ(requests(), (std::vector<std::string>{author, custom}));
    EXPECT_EQ(program.statusText(), Text(texts::kAuthorLine));
}

TEST(GtkWindow, ClockShowsTheLocalDateAndTimeAndTicks) {
    Program program;
    const Text design = u"2014/08/03 16:00";
    ASSERT_TRUE(pumpUntil([&] { return program.toolkit.text(lbl_Date_Time) != design; }));
    posix::Clock clock;
    const Text first = program.toolkit.text(lbl_Date_Time);
    const Text date = clock.shortDate();
    EXPECT_EQ(first.substr(0, date.size() + 1), date + u" ") << utf8FromText(first);
    EXPECT_EQ(first.size(), date.size() + 1 + clock.longTime().size());
    EXPECT_EQ(program.shown(lbl_Date_Time), utf8FromText(first));
    EXPECT_DOUBLE_EQ(program.box(lbl_Date_Time).x, 8);
    // The seconds show: the text follows the clock's reading from one second to the next, twice
    // (a clock of minutes would take a minute a change, more than the patience).
    Text seen = first;
    for (int change = 0; change < 2; ++change) {
        EXPECT_TRUE(pumpUntil([&] {
            const Text now = program.toolkit.text(lbl_Date_Time);
            return now != seen && now == clock.shortDate() + u" " + clock.longTime();
        })) << utf8FromText(seen);
        seen = program.toolkit.text(lbl_Date_Time);
    }
}

TEST(GtkWindow, ExitButtonEndsTheMainLoop) {
    Program program;
    Glib::signal_idle().connect_once([&] { program.activate(Btn_Exit); });
    EXPECT_EQ(program.toolkit.run(), 0);
    EXPECT_TRUE(program.window.closed());
    EXPECT_FALSE(program.gtkWindow().get_visible());
}

// The close box of the title bar, pressed as a user presses it: its own action.
void pressCloseBox(Program& program) {
    Gtk::Widget* close = findByClass(*program.gtkWindow().get_titlebar(), "close");
    ASSERT_NE(close, nullptr);
    const char* action = gtk_actionable_get_action_name(GTK_ACTIONABLE(close->gobj()));
    ASSERT_NE(action, nullptr);
    gtk_widget_activate_action(close->gobj(), action, nullptr);
}

TEST(GtkWindow, CloseBoxEndsTheMainLoop) {
    Program program;
    Glib::signal_idle().connect_once([&] { pressCloseBox(program); });
    EXPECT_EQ(program.toolkit.run(), 0);
    EXPECT_TRUE(program.window.closed());
    EXPECT_FALSE(program.gtkWindow().get_visible());
}

TEST(GtkWindow, CloseBoxDuringASearchOfThousandsOfFilesStopsIt) {
    constexpr int kFiles = 5000;
    posix::TempFolder folder;
    for (int i = 0; i < kFiles; ++i) {
        folder.file("IMG_" + std::to_string(i) + ".jpg");
    }
    Program program;
    program.type(Txt_Path, folder.path());
    int countAtClose = -1;
    // The search runs inside the button's activation; the close comes from a timeout that the
    // search's own event processing runs, once a few hundred entries are listed. Each round of
    // events pauses, so that the entries after those take longer than the timeout's millisecond
    // on any machine.
    SlowEventRounds slow(50);
    Glib::signal_idle().connect_once([&] { program.activate(Btn_Search); });
    sigc::connection watch = Glib::signal_timeout().connect(
        [&] {
            if (program.window.closed() || program.toolkit.destroyed()) {
                return false;
            }
            const int count = program.toolkit.itemCount(Lst_Result);
            if (count < 300) {
                return true;
            }
            countAtClose = count;
            pressCloseBox(program);
            return false;
        },
        1);
    EXPECT_EQ(program.toolkit.run(), 0);
    watch.disconnect();
    EXPECT_TRUE(program.window.closed());
    ASSERT_GE(countAtClose, 300);
    EXPECT_LT(countAtClose, kFiles);
    // No later step touched a control: the search neither finished nor failed.
    EXPECT_EQ(program.shown(lbl_State), utf8FromText(texts::kSearching));
    EXPECT_EQ(program.shown(Txt_Path), folder.path() + "/");
    EXPECT_EQ(filesIn(folder.path()).size(), static_cast<std::size_t>(kFiles));
}

}  // namespace
}  // namespace tarvane::gtk::testing
