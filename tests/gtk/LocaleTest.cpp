// The GTK window in the user's locale: run once for each of several locales (a decimal comma, a
// character set that is not UTF-8), which the runner names in TARVANE_TEST_LOCALE and gives the
// program as LC_ALL, compiled into LOCPATH, before GTK sets the process's locale from it.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/gtk/Driver.h"

namespace tarvane::gtk::testing {
namespace {

class GtkWindowInLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* locale = std::getenv("TARVANE_TEST_LOCALE");
        ASSERT_NE(locale, nullptr) << "the runner names the locale in TARVANE_TEST_LOCALE";
        // The locale GTK took from the environment is the one asked for, or every check is void.
        const char* taken = setlocale(LC_ALL, nullptr);
        ASSERT_NE(taken, nullptr);
        ASSERT_STREQ(taken, locale) << "compile the test locales: build the tests";
    }
};

// GTK's style sheets take numbers with a full stop only: a caption whose size came out as
// "15,75pt" would fall back to GTK's own size. 15.75 points are 21 pixels at 96 DPI, the list's
// 14.25 points 19 pixels.
TEST_F(GtkWindowInLocale, EveryCaptionKeepsItsFontSize) {
    const int xftDpi = Gtk::Settings::get_default()->property_gtk_xft_dpi().get_value();
    ASSERT_EQ(xftDpi, 96 * 1024) << "run through with-text-dpi.sh 96";
    Program program;
    const struct {
        ControlId id;
        double pixels;
    } cases[] = {{Label1, 21},    {Btn_Search, 21}, {Opt_AddExt, 21}, {Txt_Path, 21},
                 {lbl_State, 21}, {Label3, 21},     {Lst_Result, 19}};
    for (const auto& [id, pixels] : cases) {
        SCOPED_TRACE(kControls[id].name);
        const Pango::FontDescription font =
            program.textWidget(id).get_pango_context()->get_font_description();
        EXPECT_TRUE(font.get_family().raw().starts_with("微软雅黑,")) << font.get_family().raw();
        EXPECT_TRUE(font.get_size_is_absolute());
        EXPECT_NEAR(font.get_size(), pixels * PANGO_SCALE, 1);
    }
    // And the colours, the other numbers of the sheet.
    GdkRGBA colour;
    gtk_style_context_get_color(program.widget(Label3).get_style_context()->gobj(), &colour);
    EXPECT_NEAR(colour.green * 255, 128, 0.5);
}

// The date and time as the C library writes them in the locale's character set, turned into
// UTF-8 by GLib: what the clock must show, whatever that set is.
std::string localeClockText() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char text[256];
    const std::size_t length = strftime(text, sizeof text, "%x %X", &local);
    gchar* utf8 = g_locale_to_utf8(text, static_cast<gssize>(length), nullptr, nullptr, nullptr);
    std::string converted = utf8 != nullptr ? utf8 : "";
    g_free(utf8);
    return converted;
}

TEST_F(GtkWindowInLocale, ClockShowsTheLocalesDateAndTimeInItsCharacters) {
    Program program;
    const Text design = u"2014/08/03 16:00";
    ASSERT_TRUE(pumpUntil([&] { return program.toolkit.text(lbl_Date_Time) != design; }, 1000));
    // Read between two readings of the library's own, in case a second passes meanwhile.
    const std::string before = localeClockText();
    pumpFor(20);
    const std::string shown = program.shown(lbl_Date_Time);
    const std::string after = localeClockText();
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(shown == before || shown == after) << shown << " for " << before;
    EXPECT_EQ(shown.find("\xEF\xBF\xBD"), std::string::npos) << "U+FFFD in " << shown;
    if (std::string(nl_langinfo(CODESET)) == "GB18030") {
        EXPECT_NE(shown.find("年"), std::string::npos) << shown;
    }
}

}  // namespace
}  // namespace tarvane::gtk::testing
