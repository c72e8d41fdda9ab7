// Measured as GTK lays a label out: its font and settings, the logical extents rounded up as GTK
// rounds a label's natural size, plus what the label's style puts around them. The ink is no
// part of a label's size.
#include "platform/gtk/LabelMeasure.h"

#include <algorithm>

namespace tarvane::gtk {

void LabelMeasure::prepare(Gtk::Label& label) {
    // The label's widget's Pango context follows its style, so a layout made from it has the
    // label's font; the settings of the label's own layout that change a text's size follow.
    const Glib::RefPtr<Pango::Layout> own = label.get_layout();
    m_layout = label.create_pango_layout("");
    Pango::AttrList attributes = own->get_attributes();
    m_layout->set_attributes(attributes);
    m_layout->set_single_paragraph_mode(own->get_single_paragraph_mode());
    m_layout->set_width(own->get_width());
    m_layout->set_wrap(own->get_wrap());
    m_layout->set_ellipsize(own->get_ellipsize());
    // What the style adds (margins, borders, padding): the widget's natural size beyond its
    // layout's.
    int minimum = 0, natural = 0, ignored = 0;
    label.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    const Pango::Rectangle logical = own->get_logical_extents();
    m_boxWidth = std::max(natural - PANGO_PIXELS_CEIL(logical.get_width()), 0);
    label.measure(Gtk::Orientation::VERTICAL, natural, minimum, natural, ignored, ignored);
    m_boxHeight = std::max(natural - PANGO_PIXELS_CEIL(logical.get_height()), 0);
}

PixelSize LabelMeasure::extent(const std::string& text) const {
    // In C: Pango::Layout::set_text would copy each text measured into a Glib::ustring first.
    PangoLayout* layout = m_layout->gobj();
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return {PANGO_PIXELS_CEIL(logical.width) + m_boxWidth,
            PANGO_PIXELS_CEIL(logical.height) + m_boxHeight};
}

}  // namespace tarvane::gtk
