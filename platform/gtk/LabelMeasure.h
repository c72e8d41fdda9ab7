// Where a self-sizing label measures its text: a Pango layout of its own, made once with the
// label's font and layout settings, so that measuring touches neither the label nor its layout.
// Depends on gtkmm only.
#pragma once

#include <gtkmm.h>

#include <string>

namespace tarvane::gtk {

struct PixelSize {
    int width = 0, height = 0;
};

class LabelMeasure {
  public:
    LabelMeasure() = default;
    LabelMeasure(const LabelMeasure&) = delete;
    LabelMeasure& operator=(const LabelMeasure&) = delete;
    LabelMeasure(LabelMeasure&&) = default;
    LabelMeasure& operator=(LabelMeasure&&) = default;

    // Takes the label's font and settings, and what its style puts around its text; once, before
    // the label has a size request of its own.
    void prepare(Gtk::Label& label);
    bool prepared() const { return static_cast<bool>(m_layout); }

    // The size in logical pixels the label takes for `text` (UTF-8), as GTK lays it out.
    PixelSize extent(const std::string& text) const;

  private:
    Glib::RefPtr<Pango::Layout> m_layout;
    int m_boxWidth = 0, m_boxHeight = 0;  // the label's style around its text
};

}  // namespace tarvane::gtk
