// The client area clamps the content's size; the tab-order holder is GTK's own subclass of
// GtkFixed, since gtkmm 4.8 offers no focus vfunc. GTK's own moves sort the children by their
// places on screen, which is not the window's tab order.
#include "platform/gtk/Widgets.h"

#include <algorithm>
#include <vector>

namespace tarvane::gtk {

ClientArea::ClientArea(Gtk::Widget& content, int width, int height)
    : Glib::ObjectBase("TarvaneClientArea"), m_content(content), m_width(width), m_height(height) {
    set_overflow(Gtk::Overflow::HIDDEN);
    m_content.set_parent(*this);
}

ClientArea::~ClientArea() {
    m_content.unparent();
}

Gtk::SizeRequestMode ClientArea::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void ClientArea::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                               int& minimumBaseline, int& naturalBaseline) const {
    // The content is measured too, as GTK expects of every widget before it is allocated.
    int contentMinimum = 0, contentNatural = 0, ignored = 0;
    m_content.measure(orientation, -1, contentMinimum, contentNatural, ignored, ignored);
    minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? m_width : m_height;
    minimumBaseline = naturalBaseline = -1;
}

void ClientArea::size_allocate_vfunc(int width, int height, int baseline) {
    m_content.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

}  // namespace tarvane::gtk

extern "C" {
struct TarvaneTabOrderFixed {
    GtkFixed parent;
};
struct TarvaneTabOrderFixedClass {
    GtkFixedClass parent_class;
};
}

namespace {
// A child's place in the tab order as object data; 0 (no data) for none.
constexpr char kTabPlace[] = "tarvane-tab-place";
}  // namespace

G_DEFINE_TYPE(TarvaneTabOrderFixed, tarvane_tab_order_fixed, GTK_TYPE_FIXED)

static gboolean tarvane_tab_order_fixed_focus(GtkWidget* widget, GtkDirectionType direction) {
    const bool forward = direction == GTK_DIR_TAB_FORWARD;
    if (!forward && direction != GTK_DIR_TAB_BACKWARD) {
        // The arrow keys keep GTK's own moves.
        return GTK_WIDGET_CLASS(tarvane_tab_order_fixed_parent_class)->focus(widget, direction);
    }
    std::vector<GtkWidget*> order;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        order.push_back(child);
    }
    const auto place = [](GtkWidget* child) {
        const auto at = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(child), kTabPlace));
        return at != 0 ? at : G_MAXUINT;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](GtkWidget* a, GtkWidget* b) { return place(a) < place(b); });
    if (!forward) {
        std::reverse(order.begin(), order.end());
    }
    GtkWidget* current = gtk_widget_get_focus_child(widget);
    bool past = current == nullptr;
    for (GtkWidget* child : order) {
        if (!past) {
            // The focused control may move the focus on inside itself first.
            if (child == current) {
                past = true;
                if (gtk_widget_child_focus(child, direction)) {
                    return TRUE;
                }
            }
            continue;
        }
        if (gtk_widget_child_focus(child, direction)) {
            return TRUE;
        }
    }
    return FALSE;
}

static void tarvane_tab_order_fixed_class_init(TarvaneTabOrderFixedClass* type) {
    GTK_WIDGET_CLASS(type)->focus = tarvane_tab_order_fixed_focus;
}

static void tarvane_tab_order_fixed_init(TarvaneTabOrderFixed*) {}

namespace tarvane::gtk {

Gtk::Fixed* makeTabOrderFixed() {
    return Gtk::manage(
        Glib::wrap(GTK_FIXED(g_object_new(tarvane_tab_order_fixed_get_type(), nullptr))));
}

void setTabPlace(Gtk::Widget& child, unsigned place) {
    g_object_set_data(G_OBJECT(child.gobj()), kTabPlace, GUINT_TO_POINTER(place));
}

}  // namespace tarvane::gtk
