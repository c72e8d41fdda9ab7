// The style sheet of the GTK window: the table's fonts and colours and the padding the design's
// sizes leave no room for, on the window's own style class. Depends on gtkmm and the platform
// interfaces only.
#pragma once

#include <gtkmm.h>

#include <span>

#include "platform/Toolkit.h"

namespace tarvane::gtk {

class StyleSheet {
  public:
    // The style class the window carries, which scopes every rule of the sheet.
    static constexpr char kWindowClass[] = "tarvane-main";

    StyleSheet() = default;
    ~StyleSheet();
    StyleSheet(const StyleSheet&) = delete;
    StyleSheet& operator=(const StyleSheet&) = delete;

    // Gives the default display the sheet for this window and these controls, once.
    void install(const WindowSpec& window, std::span<const ControlSpec> controls);

  private:
    Glib::RefPtr<Gtk::CssProvider> m_css;
};

}  // namespace tarvane::gtk
