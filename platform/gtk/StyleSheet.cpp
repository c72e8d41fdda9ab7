// The fonts the window asks for: the table's face, the same face under its Latin name, then the
// CJK fonts Linux desktops carry.
#include "platform/gtk/StyleSheet.h"

#include <charconv>
#include <sstream>
#include <string>
#include <system_error>

#include "base/Text.h"

namespace tarvane::gtk {

namespace {

constexpr const char* kFallbackFonts[] = {"Microsoft YaHei", "WenQuanYi Micro Hei",
                                          "Noto Sans CJK SC", "Source Han Sans SC"};

// Built by appending: GCC 12 warns falsely (-Wrestrict) about a literal + std::string here.
std::string cssFamilies(const FontSpec& font) {
    std::string families = "\"";
    families += utf8FromText(font.face);
    families += '"';
    for (const char* fallback : kFallbackFonts) {
        families += ", \"";
        families += fallback;
        families += '"';
    }
    families += ", sans-serif";
    return families;
}

// A number as CSS writes it, whatever the user's locale: a full stop before the decimals, no
// grouping. snprintf and streams would take LC_NUMERIC's decimal comma ("15,75"), which GTK's
// CSS parser rejects.
template <typename Number, typename... Format>
std::string cssNumber(Number value, Format... format) {
    char digits[64];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, format...);
    return error == std::errc() ? std::string(digits, end) : std::string("0");
}

std::string cssFont(const FontSpec& font) {
    std::string css = "font-family: ";
    css += cssFamilies(font);
    css += "; font-size: ";
    css += cssNumber(static_cast<double>(font.points), std::chars_format::fixed, 2);
    css += "pt; font-weight: ";
    css += cssNumber(font.weight);
    css += "; font-style: normal; text-decoration: none;";
    return css;
}

}  // namespace

StyleSheet::~StyleSheet() {
    if (m_css) {
        Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), m_css);
    }
}

void StyleSheet::install(const WindowSpec& window, std::span<const ControlSpec> controls) {
    const std::string scope = std::string("window.") + kWindowClass;
    std::ostringstream css;
    css << scope << " { " << cssFont(window.font) << " }\n";
    // The window's own font sizes the controls; GTK's themes pad buttons and boxes for a smaller
    // one, so the padding that would push them past their design sizes goes.
    //
    // GTK 4.8 tells assistive tools a widget's box inside its CSS border and padding, so a
    // control that kept them would be read smaller than it is drawn. The control's own box has
    // neither: the frame and the inner spacing go to the part inside it, which takes the
    // theme's frame colour by inheritance, or, for the list, whose rows fill its box, to an
    // outline drawn over them.
    css << scope << " button { min-height: 0; min-width: 0; padding: 0; border-width: 0; }\n";
    css << scope << " entry { min-height: 0; padding: 0; border-width: 0; }\n";
    css << scope << " button > label, " << scope << " entry > text { border: 1px solid; "
        << "border-color: inherit; border-radius: inherit; }\n";
    css << scope << " button > label { padding: 0 2px; }\n";
    css << scope << " entry > text { padding: 0 8px; }\n";
    css << scope << " scrolledwindow.frame { border-width: 0; "
        << "outline: 1px solid @borders; outline-offset: -1px; }\n";
    css << scope << " checkbutton { min-height: 0; padding: 0; }\n";
    css << scope << " separator.line { min-height: 0; min-width: 0; background: currentColor; }\n";
    for (const ControlSpec& design : controls) {
        if (design.font != nullptr) {
            css << scope << " #" << design.name << " { " << cssFont(*design.font) << " }\n";
        }
        if (design.foreColor) {
            css << scope << " #" << design.name << " { color: rgb("
                << cssNumber(static_cast<int>(design.foreColor->red)) << ", "
                << cssNumber(static_cast<int>(design.foreColor->green)) << ", "
                << cssNumber(static_cast<int>(design.foreColor->blue)) << "); }\n";
        }
    }
    m_css = Gtk::CssProvider::create();
    m_css->load_from_data(css.str());
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), m_css,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace tarvane::gtk
