// The client area clamps the content's size; the tab-order holder is GTK's own subclass of
// GtkFixed, since gtkmm 4.8 offers no focus vfunc. GTK's own moves sort the children by their
// places on screen, which is not the window's tab order, nor the order of an option group.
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
// The option group a child belongs to as object data; 0 (no data) for none.
constexpr char kOptionGroup[] = "tarvane-option-group";

unsigned dataOf(GtkWidget* child, const char* key) {
    return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(child), key));
}

// An arrow key in an option group moves to the group's previous option (Up, Left) or its next
// (Down, Right) in the tab order, round from the last to the first, and chooses it, as the
// keyboard does in a Windows dialog. GTK's own check buttons move only towards the side the
// arrow points to, and so only with Left and Right here. False when the focus is in no group.
bool moveInOptionGroup(GtkWidget* holder, GtkDirectionType direction) {
    GtkWidget* current = gtk_widget_get_focus_child(holder);
    const unsigned group = current != nullptr ? dataOf(current, kOptionGroup) : 0;
    if (group == 0 || !gtk_widget_is_focus(current)) {
        return false;
    }
    std::vector<GtkWidget*> options;
    for (GtkWidget* child = gtk_widget_get_first_child(holder); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (dataOf(child, kOptionGroup) == group &&
            (child == current ||
             (gtk_widget_get_mapped(child) && gtk_widget_is_sensitive(child)))) {
            options.push_back(child);
        }
    }
    std::stable_sort(options.begin(), options.end(), [](GtkWidget* a, GtkWidget* b) {
        return dataOf(a, kTabPlace) < dataOf(b, kTabPlace);
    });
    const auto at = static_cast<std::size_t>(std::find(options.begin(), options.end(), current) -
                                             options.begin());
    const bool back = direction == GTK_DIR_UP || direction == GTK_DIR_LEFT;
    GtkWidget* next = options[(at + (back ? options.size() - 1 : 1)) % options.size()];
    if (next != current) {
        gtk_widget_grab_focus(next);
        gtk_widget_activate(next);
    }
    return true;
}
}  // namespace

G_DEFINE_TYPE(TarvaneTabOrderFixed, tarvane_tab_order_fixed, GTK_TYPE_FIXED)

static gboolean tarvane_tab_order_fixed_focus(GtkWidget* widget, GtkDirectionType direction) {
    const bool forward = direction == GTK_DIR_TAB_FORWARD;
    if (!forward && direction != GTK_DIR_TAB_BACKWARD) {
        // Outside an option group the arrow keys keep GTK's own moves.
        return moveInOptionGroup(widget, direction) ||
               GTK_WIDGET_CLASS(tarvane_tab_order_fixed_parent_class)->focus(widget, direction);
    }
    std::vector<GtkWidget*> order;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        order.push_back(child);
    }
    const auto place = [](GtkWidget* child) {
        const unsigned at = dataOf(child, kTabPlace);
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

void setOptionGroup(Gtk::Widget& child, unsigned group) {
    g_object_set_data(G_OBJECT(child.gobj()), kOptionGroup, GUINT_TO_POINTER(group));
}

}  // namespace tarvane::gtk
