// The GTK window's custom widgets: the client area of the design's size, and the controls'
// holder whose Tab follows the window's tab order. Depends on gtkmm only.
#pragma once

#include <gtkmm.h>

namespace tarvane::gtk {

// The window's content: exactly the design's client size whatever the controls reach. A
// non-resizable window takes its content's size, and a Gtk::Fixed measures to its farthest
// child, so a label moved past the right edge would otherwise widen the window.
class ClientArea final : public Gtk::Widget {
  public:
    ClientArea(Gtk::Widget& content, int width, int height);
    ~ClientArea() override;
    ClientArea(const ClientArea&) = delete;
    ClientArea& operator=(const ClientArea&) = delete;

  protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

  private:
    Gtk::Widget& m_content;
    int m_width, m_height;
};

// A Gtk::Fixed whose Tab moves the focus through its children in the window's tab order, which
// each child is given with setTabPlace, whatever their order as children: that order is the order
// they are drawn in, and a text box must lie above an option button that reaches under it.
// Managed: the widget it is put into owns it.
Gtk::Fixed* makeTabOrderFixed();
// The child's place in the tab order, counted from 1.
void setTabPlace(Gtk::Widget& child, unsigned place);
// The option group (counted from 1) a check button child belongs to: the arrow keys move the
// focus round its group in the tab order and choose the option they reach.
void setOptionGroup(Gtk::Widget& child, unsigned group);

}  // namespace tarvane::gtk
