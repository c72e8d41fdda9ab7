// Measured as GTK lays a label out: its font and settings, the logical extents rounded up as GTK
// rounds a label's natural size, plus what the label's style puts around them. The ink is no
// part of a label's size.
#include "platform/gtk/LabelMeasure.h"

#include <algorithm>

namespace tarvane::gtk {

void LabelMeasure::prepare(Gtk::Label& label) {
    // The label's widget's Pango context follows its style, so a layout made from it has the
    // label's font; the settings of the label's own layout that change a text's size follow.
    PangoLayout* own = gtk_label_get_layout(label.gobj());
    m_layout = Glib::wrap(gtk_widget_create_pango_layout(GTK_WIDGET(label.gobj()), nullptr));
    PangoLayout* layout = m_layout->gobj();
    pango_layout_set_attributes(layout, pango_layout_get_attributes(own));
    pango_layout_set_single_paragraph_mode(layout, pango_layout_get_single_paragraph_mode(own));
    pango_layout_set_width(layout, pango_layout_get_width(own));
    pango_layout_set_wrap(layout, pango_layout_get_wrap(own));
    pango_layout_set_ellipsize(layout, pango_layout_get_ellipsize(own));
    // What the style adds (margins, borders, padding): the widget's natural size beyond its
    // layout's.
    int minimum = 0, natural = 0, ignored = 0;
    label.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    PangoRectangle logical;
    pango_layout_get_extents(own, nullptr, &logical);
    m_boxWidth = std::max(natural - PANGO_PIXELS_CEIL(logical.width), 0);
    label.measure(Gtk::Orientation::VERTICAL, natural, minimum, natural, ignored, ignored);
    m_boxHeight = std::max(natural - PANGO_PIXELS_CEIL(logical.height), 0);
}

PixelSize LabelMeasure::extent(const std::string& text) const {
    PangoLayout* layout = m_layout->gobj();
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return {PANGO_PIXELS_CEIL(logical.width) + m_boxWidth,
            PANGO_PIXELS_CEIL(logical.height) + m_boxHeight};
}

}  // namespace tarvane::gtk
