// The GTK window: a client area of the design's size holding a Gtk::Fixed, controls put into it
// in tab order (which is GTK's focus order), twips turned into logical pixels, fonts and colours
// given by one style sheet on the window. GTK paints once a frame by itself, so nothing is held.
#include "platform/gtk/Toolkit.h"

#include <gtkmm/init.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "base/Failure.h"

namespace tarvane::gtk {

namespace {

// The fonts the window asks for after the table's own face: the same face under its Latin name,
// then the CJK fonts Linux desktops carry.
constexpr const char* kFallbackFonts[] = {"Microsoft YaHei", "WenQuanYi Micro Hei",
                                          "Noto Sans CJK SC", "Source Han Sans SC"};
constexpr char kWindowClass[] = "tarvane-main";
constexpr std::intptr_t kHandle = 1;
// While handlers run, held changes reach the widgets at most 20 times a second, and their frame
// (the window laid out and drawn again) takes at most a tenth of the time: a replace sets the
// status line at every entry, and a frame costs milliseconds where an entry costs microseconds.
constexpr gint64 kHoldIntervalUs = 50000;
constexpr gint64 kHandOverCostFactor = 9;

int toPixels(float twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

float toTwips(int pixels) {
    return static_cast<float>(pixels) * kTwipsPerPixel;
}

bool isLabel(const ControlSpec& design) {
    return design.kind == ControlKind::Label;
}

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

std::string cssFont(const FontSpec& font) {
    char size[32];
    std::snprintf(size, sizeof size, "%.2fpt", static_cast<double>(font.points));
    std::string css = "font-family: ";
    css += cssFamilies(font);
    css += "; font-size: ";
    css += size;
    css += "; font-weight: ";
    css += std::to_string(font.weight);
    css += "; font-style: normal; text-decoration: none;";
    return css;
}

}  // namespace

bool initialiseGtk() {
    if (!gtk_init_check()) {
        return false;
    }
    Gtk::init_gtkmm_internals();
    return true;
}

// The window's content: exactly the design's client size whatever the controls reach. A
// non-resizable window takes its content's size, and a Gtk::Fixed measures to its farthest
// child, so a label moved past the right edge would otherwise widen the window.
class ClientArea final : public Gtk::Widget {
  public:
    ClientArea(Gtk::Widget& content, int width, int height)
        : Glib::ObjectBase("TarvaneClientArea"),
          m_content(content),
          m_width(width),
          m_height(height) {
        set_overflow(Gtk::Overflow::HIDDEN);
        m_content.set_parent(*this);
    }
    ~ClientArea() override { m_content.unparent(); }
    ClientArea(const ClientArea&) = delete;
    ClientArea& operator=(const ClientArea&) = delete;

  protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override {
        return Gtk::SizeRequestMode::CONSTANT_SIZE;
    }
    void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override {
        // The content is measured too, as GTK expects of every widget before it is allocated.
        int contentMinimum = 0, contentNatural = 0, ignored = 0;
        m_content.measure(orientation, -1, contentMinimum, contentNatural, ignored, ignored);
        minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? m_width : m_height;
        minimumBaseline = naturalBaseline = -1;
    }
    void size_allocate_vfunc(int width, int height, int baseline) override {
        m_content.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
    }

  private:
    Gtk::Widget& m_content;
    int m_width, m_height;
};

}  // namespace tarvane::gtk

// The controls' holder: a Gtk::Fixed whose Tab moves the focus through its children in the
// window's tab order, which each child carries (kTabPlace), whatever their order as children:
// that order is the order they are drawn in, and a text box must lie above an option button that
// reaches under it. GTK's own moves sort the children by their places on screen. gtkmm 4.8
// offers no focus vfunc, so the type is GTK's own subclass.
extern "C" {
struct TarvaneTabOrderFixed {
    GtkFixed parent;
};
struct TarvaneTabOrderFixedClass {
    GtkFixedClass parent_class;
};
}

namespace {
// A child's place in the tab order, counted from 1, as object data; 0 for none.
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

Toolkit::Toolkit() = default;

Toolkit::~Toolkit() {
    if (m_handOverTick != 0 && m_fixed != nullptr) {
        m_fixed->remove_tick_callback(m_handOverTick);
    }
    m_handOverTimer.disconnect();
    if (m_afterPaint != 0) {
        g_signal_handler_disconnect(m_frameClock, m_afterPaint);
        g_object_unref(m_frameClock);
    }
    for (Control& entry : m_controls) {
        entry.timer.disconnect();
    }
    if (m_window) {
        m_window->unset_child();
        m_window->destroy();
    }
    m_client.reset();
    if (m_css) {
        Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), m_css);
    }
}

void Toolkit::installStyle(const WindowSpec& window, std::span<const ControlSpec> controls) {
    const std::string scope = std::string("window.") + kWindowClass;
    std::ostringstream css;
    css << scope << " { " << cssFont(window.font) << " }\n";
    // The window's own font sizes the controls; GTK's themes pad buttons and boxes for a smaller
    // one, so the padding that would push them past their design sizes goes.
    css << scope << " button { min-height: 0; min-width: 0; padding: 0 2px; }\n";
    css << scope << " entry { min-height: 0; padding-top: 0; padding-bottom: 0; }\n";
    css << scope << " checkbutton { min-height: 0; padding: 0; }\n";
    css << scope << " separator.line { min-height: 0; min-width: 0; background: currentColor; }\n";
    for (const ControlSpec& design : controls) {
        if (design.font != nullptr) {
            css << scope << " #" << design.name << " { " << cssFont(*design.font) << " }\n";
        }
        if (design.foreColor) {
            css << scope << " #" << design.name << " { color: rgb("
                << static_cast<int>(design.foreColor->red) << ", "
                << static_cast<int>(design.foreColor->green) << ", "
                << static_cast<int>(design.foreColor->blue) << "); }\n";
        }
    }
    m_css = Gtk::CssProvider::create();
    m_css->load_from_data(css.str());
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), m_css,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void Toolkit::createWindow(const WindowSpec& window, std::span<const ControlSpec> controls,
                           WindowEvents& events) {
    if (m_window) {
        throw Failure(kInvalidCallOrArgument);
    }
    m_events = &events;
    installStyle(window, controls);

    m_window = std::make_unique<Gtk::Window>();
    m_window->add_css_class(kWindowClass);
    m_window->set_title(utf8FromText(window.caption));
    m_window->set_resizable(false);
    m_window->set_icon_name("tarvane");
    // The close box alone: no minimise and no maximise button, whatever the desktop's layout.
    auto* titlebar = Gtk::make_managed<Gtk::HeaderBar>();
    titlebar->set_decoration_layout(":close");
    m_window->set_titlebar(*titlebar);

    m_fixed = Gtk::manage(
        Glib::wrap(GTK_FIXED(g_object_new(tarvane_tab_order_fixed_get_type(), nullptr))));
    m_client = std::make_unique<ClientArea>(*m_fixed, toPixels(window.clientWidth),
                                            toPixels(window.clientHeight));
    m_window->set_child(*m_client);

    m_controls.assign(controls.size(), Control{});
    for (const ControlSpec& design : controls) {
        Control& entry = m_controls.at(static_cast<std::size_t>(design.id));
        entry.design = &design;
        entry.left = design.left, entry.top = design.top;
        entry.width = design.width, entry.height = design.height;
    }
    // Put in by tab index, the controls without a place in it last: the order GTK draws them in
    // and gives them to assistive tools, and the tab order the holder follows.
    std::vector<Control*> order;
    for (Control& entry : m_controls) {
        order.push_back(&entry);
    }
    std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
        return static_cast<unsigned>(a->design->tabIndex) <
               static_cast<unsigned>(b->design->tabIndex);
    });
    Gtk::CheckButton* group = nullptr;
    guint tabPlace = 0;
    for (Control* entry : order) {
        const ControlSpec& design = *entry->design;
        if (design.kind == ControlKind::Timer) {
            const ControlId id = design.id;
            entry->timer = Glib::signal_timeout().connect(
                [this, id] {
                    dispatch([id](WindowEvents& handlers) { handlers.onTimer(id); });
                    return true;
                },
                static_cast<unsigned>(std::max(design.intervalMs, 1)));
            continue;
        }
        entry->widget = createWidget(*entry);
        entry->widget->set_name(design.name);
        if (design.kind == ControlKind::OptionButton) {
            auto* option = static_cast<Gtk::CheckButton*>(entry->widget);
            if (group != nullptr) {
                option->set_group(*group);
            } else {
                group = option;
            }
        }
        m_fixed->put(*entry->widget, 0, 0);
        if (design.tabIndex >= 0) {
            g_object_set_data(G_OBJECT(entry->widget->gobj()), kTabPlace,
                              GUINT_TO_POINTER(++tabPlace));
        }
        if (isLabel(design)) {
            entry->exact = Text(design.caption);
            entry->shown = displayText(entry->exact);
            if (design.autoSize) {
                measureLabelBox(*entry);
                fitToText(*entry);
                continue;
            }
        }
        place(*entry);
    }

    m_window->signal_close_request().connect(
        [this] {
            dispatch([](WindowEvents& handlers) { handlers.onCloseRequest(); });
            return true;  // the window goes only when the program destroys it
        },
        false);
}

Gtk::Widget* Toolkit::createWidget(Control& entry) {
    const ControlSpec& design = *entry.design;
    const ControlId id = design.id;
    const std::string caption = displayText(design.caption);
    switch (design.kind) {
        case ControlKind::Label: {
            auto* label = Gtk::make_managed<Gtk::Label>(caption);
            label->set_xalign(0.0f);
            label->set_yalign(0.0f);
            label->set_use_underline(false);
            label->set_use_markup(false);
            label->set_single_line_mode(true);
            return label;
        }
        case ControlKind::TextBox: {
            auto* box = Gtk::make_managed<Gtk::Entry>();
            // The design gives the width; without this GTK asks for room for a dozen characters.
            box->set_width_chars(0);
            box->set_activates_default(false);
            entry.exact = Text(design.caption);
            entry.shown = caption;
            box->set_text(caption);
            return box;
        }
        case ControlKind::CommandButton: {
            auto* button = Gtk::make_managed<Gtk::Button>(caption, false);
            button->signal_clicked().connect(
                [this, id] { dispatch([id](WindowEvents& handlers) { handlers.onClick(id); }); });
            return button;
        }
        case ControlKind::OptionButton: {
            auto* option = Gtk::make_managed<Gtk::CheckButton>(caption, false);
            option->signal_toggled().connect([this, id, option] {
                // Choosing one of the group also clears the other, which says nothing.
                if (option->get_active()) {
                    dispatch([id](WindowEvents& handlers) { handlers.onClick(id); });
                }
            });
            return option;
        }
        case ControlKind::ListBox:
            return createList(entry);
        case ControlKind::Line: {
            auto* line = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL);
            line->add_css_class("line");
            return line;
        }
        case ControlKind::Timer:
            break;
    }
    throw Failure(kInvalidCallOrArgument);
}

Gtk::Widget* Toolkit::createList(Control& entry) {
    if (m_listId >= 0) {
        throw Failure(kInvalidCallOrArgument);  // the toolkit holds one list
    }
    m_listId = entry.design->id;
    m_selection =
        Glib::wrap(gtk_single_selection_new(G_LIST_MODEL(g_object_ref(m_entries.model()))));
    m_selection->set_autoselect(false);
    m_selection->set_can_unselect(true);

    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& row) {
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_xalign(0.0f);
        label->set_ellipsize(Pango::EllipsizeMode::END);
        label->set_single_line_mode(true);
        row->set_child(*label);
    });
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& row) {
        auto* label = dynamic_cast<Gtk::Label*>(row->get_child());
        GObject* item = row->get_item() ? row->get_item()->gobj() : nullptr;
        if (label != nullptr && item != nullptr && GTK_IS_STRING_OBJECT(item)) {
            label->set_text(gtk_string_object_get_string(GTK_STRING_OBJECT(item)));
        }
    });

    m_listView = Gtk::make_managed<Gtk::ListView>(m_selection, factory);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_has_frame(true);
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_child(*m_listView);
    return scroller;
}

void Toolkit::showWindow(ControlId focus) {
    if (!m_window || m_destroyed) {
        throw Failure(kInvalidCallOrArgument);
    }
    Gtk::Widget* target = control(focus).widget;
    m_window->present();
    target->grab_focus();
}

void Toolkit::destroyWindow() {
    if (!m_window || m_destroyed) {
        return;
    }
    m_destroyed = true;
    for (Control& entry : m_controls) {
        entry.timer.disconnect();
    }
    // The widgets live on, unseen, until the toolkit ends: a handler that GTK is still running
    // may be inside one of them.
    m_window->set_visible(false);
    m_quit = true;
    g_main_context_wakeup(nullptr);
}

Toolkit::Control& Toolkit::control(ControlId id) {
    if (!m_window || m_destroyed || id < 0 || static_cast<std::size_t>(id) >= m_controls.size()) {
        throw Failure(kInvalidCallOrArgument);
    }
    Control& entry = m_controls[static_cast<std::size_t>(id)];
    if (entry.widget == nullptr) {
        throw Failure(kInvalidCallOrArgument);  // a timer has no widget
    }
    return entry;
}

Toolkit::Control& Toolkit::list(ControlId id) {
    Control& entry = control(id);
    if (id != m_listId) {
        throw Failure(kInvalidCallOrArgument);
    }
    return entry;
}

void Toolkit::hide(ControlId id) {
    Control& entry = control(id);
    entry.hidden = true;
    entry.widget->set_visible(false);
}

float Toolkit::left(ControlId id) {
    return control(id).left;
}

float Toolkit::width(ControlId id) {
    return control(id).width;
}

void Toolkit::setLeft(ControlId id, float twips) {
    Control& entry = control(id);
    entry.left = twips;
    place(entry);
}

void Toolkit::setWidth(ControlId id, float twips) {
    Control& entry = control(id);
    entry.width = twips;
    place(entry);
}

void Toolkit::place(Control& entry) {
    if (isLabel(*entry.design)) {
        labelChanged(entry);
        return;
    }
    moveWidget(entry);
    const ControlKind kind = entry.design->kind;
    if (kind == ControlKind::TextBox || kind == ControlKind::OptionButton) {
        raiseTextBoxes();
    }
}

void Toolkit::raiseTextBoxes() {
    // Where an option button's place reaches under a text box, the text box lies on top and
    // takes the clicks, as on Windows, where the option button's region leaves that part out:
    // the Fixed draws its children in their order and picks the last one first.
    const auto overlap = [](const Control& a, const Control& b) {
        return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
               b.top < a.top + a.height;
    };
    for (Control& box : m_controls) {
        if (box.widget == nullptr || box.design->kind != ControlKind::TextBox) {
            continue;
        }
        for (Control& option : m_controls) {
            if (option.widget == nullptr || option.design->kind != ControlKind::OptionButton ||
                !overlap(box, option)) {
                continue;
            }
            bool onTop = false;
            for (Gtk::Widget* above = option.widget->get_next_sibling(); above != nullptr;
                 above = above->get_next_sibling()) {
                onTop = onTop || above == box.widget;
            }
            if (!onTop) {
                box.widget->insert_after(*m_fixed, *option.widget);
            }
        }
    }
}

void Toolkit::moveWidget(Control& entry) {
    if (entry.design->kind == ControlKind::Line) {
        // A line runs through its place, its thickness centred on it.
        const int x0 = toPixels(entry.left), y0 = toPixels(entry.top);
        const int x1 = toPixels(entry.left + entry.width);
        const int y1 = toPixels(entry.top + entry.height);
        const int thickness = std::max(entry.design->thicknessPx, 1);
        const int half = thickness / 2;
        const bool horizontal = y0 == y1;
        const int x = std::min(x0, x1) - (horizontal ? 0 : half);
        const int y = std::min(y0, y1) - half;
        m_fixed->move(*entry.widget, x, y);
        entry.widget->set_size_request(std::abs(x1 - x0) + (horizontal ? 0 : thickness),
                                       std::abs(y1 - y0) + thickness);
        return;
    }
    m_fixed->move(*entry.widget, toPixels(entry.left), toPixels(entry.top));
    entry.widget->set_size_request(std::max(toPixels(entry.width), 0),
                                   std::max(toPixels(entry.height), 0));
}

void Toolkit::labelChanged(Control& entry) {
    if (m_dispatchDepth == 0) {
        applyLabel(entry);
        return;
    }
    entry.owed = true;
    scheduleHandOver();
}

void Toolkit::applyLabel(Control& entry) {
    entry.owed = false;
    GtkLabel* label = GTK_LABEL(entry.widget->gobj());
    if (entry.shown != gtk_label_get_text(label)) {
        gtk_label_set_text(label, entry.shown.c_str());
    }
    moveWidget(entry);
}

void Toolkit::scheduleHandOver() {
    if (m_handOverTick != 0 || m_handOverTimer.connected() || m_fixed == nullptr) {
        return;
    }
    const gint64 wait = m_dispatchDepth > 0 ? m_nextHandOver - g_get_monotonic_time() : 0;
    if (wait > 0) {
        // Until the hand-over is due nothing asks for a frame, so the window stands still.
        m_handOverTimer = Glib::signal_timeout().connect(
            [this] {
                requestHandOverFrame();
                return false;
            },
            static_cast<unsigned>((wait + 999) / 1000));
        return;
    }
    requestHandOverFrame();
}

void Toolkit::requestHandOverFrame() {
    if (m_handOverTick != 0) {
        return;
    }
    m_handOverTick =
        m_fixed->add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& frameClock) {
            m_handOverTick = 0;
            const gint64 start = g_get_monotonic_time();
            handOver();
            // The frame's own cost is known once it has been drawn.
            if (m_afterPaint == 0) {
                m_handOverStart = start;
                m_frameClock = GDK_FRAME_CLOCK(g_object_ref(frameClock->gobj()));
                m_afterPaint = g_signal_connect_swapped(
                    m_frameClock, "after-paint",
                    G_CALLBACK(+[](Toolkit* self) { self->frameDrawn(); }), this);
            }
            return false;
        });
}

void Toolkit::frameDrawn() {
    const gint64 end = g_get_monotonic_time();
    m_nextHandOver = end + std::max(kHoldIntervalUs, kHandOverCostFactor * (end - m_handOverStart));
    g_signal_handler_disconnect(m_frameClock, m_afterPaint);
    g_object_unref(m_frameClock);
    m_afterPaint = 0;
}

void Toolkit::handOver() {
    m_nextHandOver = g_get_monotonic_time() + kHoldIntervalUs;
    m_handOverTimer.disconnect();
    if (m_handOverTick != 0) {
        m_fixed->remove_tick_callback(m_handOverTick);
        m_handOverTick = 0;
    }
    for (Control& entry : m_controls) {
        if (entry.owed) {
            applyLabel(entry);
        }
    }
    flushStale();
    flushAppends();
}

void Toolkit::fitToText(Control& entry) {
    // Measured as GTK lays the label out: a layout with the label's own font and settings,
    // rounded up as GTK rounds a label's natural size, plus what the label's style puts around
    // it. Only the logical extents: the ink is not part of a label's size.
    PangoLayout* layout = entry.measure->gobj();
    pango_layout_set_text(layout, entry.shown.data(), static_cast<int>(entry.shown.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const int width = PANGO_PIXELS_CEIL(logical.width) + entry.boxWidth;
    const int height = PANGO_PIXELS_CEIL(logical.height) + entry.boxHeight;
    entry.width = toTwips(width);
    entry.height = toTwips(height);
    place(entry);
}

void Toolkit::measureLabelBox(Control& entry) {
    // The measuring layout: the label's font (its widget's Pango context follows the style),
    // and the settings of the label's own layout that change a text's size.
    auto* label = static_cast<Gtk::Label*>(entry.widget);
    PangoLayout* own = gtk_label_get_layout(label->gobj());
    entry.measure = Glib::wrap(gtk_widget_create_pango_layout(entry.widget->gobj(), nullptr));
    PangoLayout* layout = entry.measure->gobj();
    pango_layout_set_attributes(layout, pango_layout_get_attributes(own));
    pango_layout_set_single_paragraph_mode(layout, pango_layout_get_single_paragraph_mode(own));
    pango_layout_set_width(layout, pango_layout_get_width(own));
    pango_layout_set_wrap(layout, pango_layout_get_wrap(own));
    pango_layout_set_ellipsize(layout, pango_layout_get_ellipsize(own));
    // What the label's style adds around its text (margins, borders, padding): the widget's
    // natural size beyond its layout's, once, before it has a size request of its own.
    int minimum = 0, natural = 0, ignored = 0;
    label->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    PangoRectangle logical;
    pango_layout_get_extents(own, nullptr, &logical);
    entry.boxWidth = std::max(natural - PANGO_PIXELS_CEIL(logical.width), 0);
    label->measure(Gtk::Orientation::VERTICAL, natural, minimum, natural, ignored, ignored);
    entry.boxHeight = std::max(natural - PANGO_PIXELS_CEIL(logical.height), 0);
}

Text Toolkit::text(ControlId id) {
    Control& entry = control(id);
    if (entry.design->kind == ControlKind::TextBox) {
        // Read in place: the search reads the path box once per entry.
        const char* now = gtk_editable_get_text(GTK_EDITABLE(entry.widget->gobj()));
        const std::string_view shown = now != nullptr ? now : "";
        return shown == entry.shown ? entry.exact : textFromUtf8(shown);
    }
    if (isLabel(*entry.design)) {
        return entry.exact;
    }
    if (auto* button = dynamic_cast<Gtk::Button*>(entry.widget)) {
        return textFromUtf8(button->get_label().raw());
    }
    if (auto* option = dynamic_cast<Gtk::CheckButton*>(entry.widget)) {
        return textFromUtf8(option->get_label().raw());
    }
    return Text();
}

void Toolkit::setText(ControlId id, TextView text) {
    Control& entry = control(id);
    const ControlKind kind = entry.design->kind;
    if (kind == ControlKind::Label) {
        // The clock sets its label every 10 ms, mostly to the text it shows already: that
        // changes nothing on screen, so it costs no measuring and no layout.
        if (entry.exact == text) {
            return;
        }
        std::string shown = displayText(text);
        entry.exact = Text(text);
        entry.shown = std::move(shown);
        if (entry.design->autoSize) {
            fitToText(entry);
        } else {
            labelChanged(entry);
        }
    } else if (kind == ControlKind::TextBox) {
        std::string shown = displayText(text);
        static_cast<Gtk::Entry*>(entry.widget)->set_text(shown);
        entry.exact = Text(text);
        entry.shown = std::move(shown);
    } else if (auto* button = dynamic_cast<Gtk::Button*>(entry.widget)) {
        button->set_label(displayText(text));
    } else if (auto* option = dynamic_cast<Gtk::CheckButton*>(entry.widget)) {
        option->set_label(displayText(text));
    }
}

void Toolkit::clearList(ControlId id) {
    list(id);
    m_staleFrom = m_staleTo = 0;
    m_entries.clear();
}

void Toolkit::appendItem(ControlId id, TextView text) {
    list(id);
    if (m_entries.size() >= static_cast<std::size_t>(std::numeric_limits<std::uint32_t>::max())) {
        throw Failure(kOutOfMemory);
    }
    m_entries.append(text);
    if (m_entries.size() - m_entries.shown() >= kListBatch) {
        flushAppends();
    } else {
        scheduleHandOver();
    }
}

void Toolkit::flushAppends() {
    if (m_entries.shown() >= m_entries.size()) {
        return;
    }
    flushStale();
    m_entries.showAppended();
}

Int16 Toolkit::itemCount(ControlId id) {
    list(id);
    return toInt16(static_cast<long long>(m_entries.size()));
}

Text Toolkit::item(ControlId id, Int16 index) {
    list(id);
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) {
        throw Failure(kSubscriptOutOfRange);
    }
    return Text(m_entries.at(static_cast<std::size_t>(index)));
}

void Toolkit::setItem(ControlId id, Int16 index, TextView text) {
    list(id);
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) {
        throw Failure(kSubscriptOutOfRange);
    }
    const auto at = static_cast<std::size_t>(index);
    if (at >= m_entries.shown()) {
        m_entries.set(at, text);  // goes to the widget with the appended entries
        return;
    }
    // Rows already shown are rewritten in batches as well: one signal per entry costs several
    // times the rest of a replace step.
    if (m_staleFrom < m_staleTo && (at + 1 < m_staleFrom || at > m_staleTo)) {
        flushStale();  // a write far from the stale rows starts a range of its own
    }
    m_entries.set(at, text);
    m_staleFrom = m_staleFrom < m_staleTo ? std::min(m_staleFrom, at) : at;
    m_staleTo = std::max(m_staleTo, at + 1);
    scheduleHandOver();
}

void Toolkit::flushStale() {
    if (m_staleFrom >= m_staleTo) {
        return;
    }
    const std::size_t from = m_staleFrom, to = m_staleTo;
    m_staleFrom = m_staleTo = 0;
    m_entries.showRewritten(from, to);
}

void Toolkit::processPendingEvents() {
    if (!m_window || m_destroyed) {
        throw Failure(kInvalidCallOrArgument);
    }
    // One drain: everything that is ready now runs, handlers nested inside included; nothing
    // waits for an event that has not come yet.
    while (g_main_context_pending(nullptr)) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

std::intptr_t Toolkit::windowHandle() {
    return m_window && !m_destroyed ? kHandle : 0;
}

Gtk::Window* Toolkit::windowFor(std::intptr_t handle) {
    return handle == kHandle && m_window && !m_destroyed ? m_window.get() : nullptr;
}

int Toolkit::run() {
    while (!m_quit) {
        g_main_context_iteration(nullptr, TRUE);
    }
    return 0;
}

template <class Call>
void Toolkit::dispatch(Call&& call) noexcept {
    if (m_events == nullptr || m_destroyed) {
        return;
    }
    ++m_dispatchDepth;
    try {
        call(*m_events);
    } catch (...) {
        // The window's handlers catch their own failures; nothing may unwind into GTK.
    }
    if (--m_dispatchDepth == 0) {
        // The widgets show what the handlers left, also when they closed the window: they live
        // on, unseen, until the toolkit ends.
        handOver();
    }
}

}  // namespace tarvane::gtk
