// The GTK window: a client area of the design's size holding the tab-order holder, controls put
// into it in tab order (which is GTK's focus order), twips turned into logical pixels, fonts and
// colours given by the style sheet. While handlers run, labels and rows are held and handed over
// with a frame (HandOver); a self-sizing label measures its text only when it is seen.
#include "platform/gtk/Toolkit.h"

#include <gtkmm/init.h>

#include <algorithm>
#include <limits>

#include "base/Failure.h"
#include "platform/gtk/Widgets.h"

namespace tarvane::gtk {

namespace {

constexpr std::intptr_t kHandle = 1;

bool isLabel(const ControlSpec& design) {
    return design.kind == ControlKind::Label;
}

// The text resolution GTK gives the fonts: the desktop's text scale (Xft.dpi on X11, as a large
// text setting writes it), in 1024ths of a dot per inch; none set is GTK's unscaled 96.
double textDotsPerInch() {
    const int xftDpi = Gtk::Settings::get_default()->property_gtk_xft_dpi().get_value();
    return xftDpi > 0 ? xftDpi / 1024.0 : layout::PixelGrid::kUnscaledDotsPerInch;
}

// A text as an accessible property takes it: a string value.
Glib::Value<Glib::ustring> accessibleText(TextView text) {
    Glib::Value<Glib::ustring> value;
    value.init(value.value_type());
    value.set(utf8FromText(text));
    return value;
}

}  // namespace

bool initialiseGtk() {
    if (!gtk_init_check()) {
        return false;
    }
    Gtk::init_gtkmm_internals();
    return true;
}

Toolkit::Toolkit() = default;

Toolkit::~Toolkit() {
    m_handOver.detach();
    m_listMenu.detach();
    m_deferredIdle.disconnect();
    for (Control& entry : m_controls) {
        entry.timer.disconnect();
    }
    if (m_window) {
        m_window->unset_child();
        m_window->destroy();
    }
    m_client.reset();
}

void Toolkit::createWindow(const WindowSpec& window, std::span<const ControlSpec> controls,
                           WindowEvents& events) {
    if (m_window) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    m_events = &events;
    const double dotsPerInch = textDotsPerInch();
    m_layout.create(
        controls,
        layout::PixelGrid(dotsPerInch, dotsPerInch, layout::PixelGrid::Sizes::BetweenEdges),
        layout::ControlLayout::Captions::Measured);
    m_style.install(window, controls);

    m_window = std::make_unique<Gtk::Window>();
    m_window->add_css_class(StyleSheet::kWindowClass);
    m_window->set_title(utf8FromText(window.caption));
    m_window->set_resizable(false);
    m_window->set_icon_name("tarvane");
    // The close box alone: no minimise and no maximise button, whatever the desktop's layout.
    auto* titlebar = Gtk::make_managed<Gtk::HeaderBar>();
    titlebar->set_decoration_layout(":close");
    m_window->set_titlebar(*titlebar);

    m_fixed = makeTabOrderFixed();
    m_client = std::make_unique<ClientArea>(*m_fixed, m_layout.grid().x(window.clientWidth),
                                            m_layout.grid().y(window.clientHeight));
    m_window->set_child(*m_client);
    m_handOver.attach(*m_fixed);

    m_controls.clear();
    m_controls.resize(controls.size());
    for (const ControlSpec& design : controls) {
        Control& entry = m_controls.at(static_cast<std::size_t>(design.id));
        entry.design = &design;
    }
    // Put in in the layout's tab order: the order GTK draws them in and gives them to assistive
    // tools, and the tab order the holder follows.
    Gtk::CheckButton* group = nullptr;
    unsigned tabPlace = 0;
    for (const ControlId id : m_layout.tabOrder()) {
        Control* entry = &m_controls[static_cast<std::size_t>(id)];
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
            setOptionGroup(*option, 1);
        }
        m_fixed->put(*entry->widget, 0, 0);
        if (design.tabIndex >= 0) {
            setTabPlace(*entry->widget, ++tabPlace);
        }
        if (isLabel(design)) {
            entry->label = static_cast<Gtk::Label*>(entry->widget);
            entry->exact = Text(design.caption);
            entry->shown = utf8ForDisplay(entry->exact);
            if (design.autoSize) {
                entry->measure.prepare(*entry->label);
            }
        }
    }
    m_layout.placeAll();
    describeForAssistiveTools();
    if (m_listId >= 0) {
        m_listMenu.attach(
            *m_window, *control(m_listId).widget,
            [this](std::function<void(WindowEvents&)> call) { dispatch(std::move(call)); });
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
    const std::string caption = utf8ForDisplay(design.caption);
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
            // A radio button to assistive tools, which GTK 4.8 takes only at construction: its
            // check buttons say they are check boxes, grouped or not.
            auto* option = Gtk::manage(Glib::wrap(GTK_CHECK_BUTTON(
                g_object_new(GTK_TYPE_CHECK_BUTTON, "label", caption.c_str(), "accessible-role",
                             GTK_ACCESSIBLE_ROLE_RADIO, nullptr))));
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
    throw Failure(texts::kInvalidCallOrArgument);
}

Gtk::Widget* Toolkit::createList(Control& entry) {
    if (m_listId >= 0) {
        throw Failure(texts::kInvalidCallOrArgument);  // the toolkit holds one list
    }
    m_listId = entry.design->id;
    m_selection = Gtk::SingleSelection::create(Glib::wrap(m_entries.model(), true));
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
    factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& row) {
        // The child is the label the setup gave the row.
        auto* label = static_cast<Gtk::Label*>(row->get_child());
        const auto item = std::dynamic_pointer_cast<Gtk::StringObject>(row->get_item());
        if (label != nullptr && item) {
            label->set_text(item->get_string());
        }
        m_handOver.rowBound(row->gobj(), row->get_position());
    });
    factory->signal_unbind().connect(
        [this](const Glib::RefPtr<Gtk::ListItem>& row) { m_handOver.rowUnbound(row->gobj()); });

    m_listView = Gtk::make_managed<Gtk::ListView>(m_selection, factory);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_has_frame(true);
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_child(*m_listView);
    return scroller;
}

void Toolkit::showWindow(ControlId focus) {
    if (!m_window || m_destroyed) {
        throw Failure(texts::kInvalidCallOrArgument);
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
    m_deferred.clear();
    // The widgets live on, unseen, until the toolkit ends: a handler that GTK is still running
    // may be inside one of them.
    m_window->set_visible(false);
    m_quit = true;
    if (m_mainLoop) {
        m_mainLoop->quit();  // once the handler that destroyed the window has returned
    }
}

Toolkit::Control& Toolkit::control(ControlId id) {
    if (!m_window || m_destroyed || id < 0 || static_cast<std::size_t>(id) >= m_controls.size()) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    Control& entry = m_controls[static_cast<std::size_t>(id)];
    if (entry.widget == nullptr) {
        throw Failure(texts::kInvalidCallOrArgument);  // a timer has no widget
    }
    return entry;
}

Toolkit::Control& Toolkit::list(ControlId id) {
    Control& entry = control(id);
    if (id != m_listId) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    return entry;
}

void Toolkit::hide(ControlId id) {
    Control& entry = control(id);
    entry.hidden = true;
    entry.widget->set_visible(false);
}

float Toolkit::left(ControlId id) {
    control(id);
    return m_layout.left(id);
}

float Toolkit::width(ControlId id) {
    control(id);
    return m_layout.width(id);
}

void Toolkit::setLeft(ControlId id, float twips) {
    control(id);
    m_layout.setLeft(id, twips);
}

void Toolkit::setWidth(ControlId id, float twips) {
    control(id);
    m_layout.setWidth(id, twips);
}

void Toolkit::alignRight(ControlId label, ControlId edge) {
    control(label);
    control(edge);
    m_layout.alignRight(label, edge);
}

layout::PixelSize Toolkit::measure(ControlId label, const Text* earlier) {
    const Control& entry = m_controls[static_cast<std::size_t>(label)];
    const PixelSize size =
        entry.measure.extent(earlier != nullptr ? utf8ForDisplay(*earlier) : entry.shown);
    return {size.width, size.height};
}

void Toolkit::moveWidget(ControlId id, const layout::PixelRect& place) {
    Control& entry = m_controls[static_cast<std::size_t>(id)];
    m_fixed->move(*entry.widget, place.x, place.y);
    entry.widget->set_size_request(std::max(place.width, 0), std::max(place.height, 0));
}

void Toolkit::labelMoved(ControlId label) {
    m_handOver.labelChanged(m_controls[static_cast<std::size_t>(label)]);
}

void Toolkit::coverOption(ControlId option, std::span<const layout::Cover> covers) {
    Gtk::Widget* const under = m_controls[static_cast<std::size_t>(option)].widget;
    for (const layout::Cover& cover : covers) {
        Gtk::Widget* const box = m_controls[static_cast<std::size_t>(cover.textBox)].widget;
        if (under == nullptr || box == nullptr) {
            continue;
        }
        bool onTop = false;
        for (Gtk::Widget* above = under->get_next_sibling(); above != nullptr;
             above = above->get_next_sibling()) {
            onTop = onTop || above == box;
        }
        if (!onTop) {
            box->insert_after(*m_fixed, *under);
        }
    }
}

void Toolkit::describeForAssistiveTools() {
    for (Control& entry : m_controls) {
        if (entry.widget == nullptr) {
            continue;
        }
        const ControlSpec& design = *entry.design;
        if (design.labelledBy >= 0) {
            // GTK names a widget by its labels, and gives assistive tools the relation too.
            entry.widget->add_mnemonic_label(*control(design.labelledBy).widget);
        }
        if (design.description != nullptr) {
            entry.widget->update_property(Gtk::Accessible::Property::DESCRIPTION,
                                          accessibleText(design.description));
        }
        if (design.accessibleName != nullptr) {
            // Unnamed, GTK 4.8 would give its type name. The list's scroller takes the focus
            // while the list has no rows, and the rows lie in the list itself: both carry it.
            const auto name = accessibleText(design.accessibleName);
            Gtk::Widget* const list = m_listView;
            for (Gtk::Widget* named :
                 {entry.widget, design.kind == ControlKind::ListBox ? list : nullptr}) {
                if (named != nullptr) {
                    named->update_property(Gtk::Accessible::Property::LABEL, name);
                }
            }
        }
        if (design.kind == ControlKind::OptionButton) {
            // GTK 4.8 gives a check button no action of its own on the accessibility bus, but it
            // offers the actions of the widget's own action groups: choosing is one of them.
            auto* option = static_cast<Gtk::CheckButton*>(entry.widget);
            auto actions = Gio::SimpleActionGroup::create();
            actions->add_action(kChooseAction, [option] { option->set_active(true); });
            option->insert_action_group(kOptionActions, actions);
        }
    }
}

void Toolkit::settle(HeldControl& label) {
    // Only labels are handed over, and each is a Control of this toolkit.
    auto& entry = static_cast<Control&>(label);
    const layout::PixelRect place = m_layout.settle(entry.design->id);
    entry.place = {place.x, place.y, place.width, place.height};
}

Text Toolkit::text(ControlId id) {
    Control& entry = control(id);
    switch (entry.design->kind) {
        case ControlKind::TextBox: {
            // Read in place, in C (Gtk::Editable::get_text would copy it): the search reads the
            // path box once per entry.
            const char* now = gtk_editable_get_text(GTK_EDITABLE(entry.widget->gobj()));
            const std::string_view shown = now != nullptr ? now : "";
            return shown == entry.shown ? entry.exact : textFromUtf8(shown);
        }
        case ControlKind::Label:
            return entry.exact;
        case ControlKind::CommandButton:
            return textFromUtf8(static_cast<Gtk::Button*>(entry.widget)->get_label().raw());
        case ControlKind::OptionButton:
            return textFromUtf8(static_cast<Gtk::CheckButton*>(entry.widget)->get_label().raw());
        case ControlKind::ListBox:
        case ControlKind::Line:
        case ControlKind::Timer:
            break;
    }
    return Text();
}

void Toolkit::setText(ControlId id, TextView text) {
    Control& entry = control(id);
    switch (entry.design->kind) {
        case ControlKind::Label: {
            // The clock sets its label every 10 ms, mostly to the text it shows already: that
            // changes nothing on screen, so it costs no measuring and no layout.
            if (entry.exact == text) {
                return;
            }
            std::string shown = utf8ForDisplay(text);
            m_layout.textChanged(id, [&entry] { return entry.exact; });
            entry.exact = Text(text);
            entry.shown = std::move(shown);
            m_handOver.labelChanged(entry);
            return;
        }
        case ControlKind::TextBox: {
            std::string shown = utf8ForDisplay(text);
            static_cast<Gtk::Entry*>(entry.widget)->set_text(shown);
            entry.exact = Text(text);
            entry.shown = std::move(shown);
            return;
        }
        case ControlKind::CommandButton:
            static_cast<Gtk::Button*>(entry.widget)->set_label(utf8ForDisplay(text));
            return;
        case ControlKind::OptionButton:
            static_cast<Gtk::CheckButton*>(entry.widget)->set_label(utf8ForDisplay(text));
            return;
        case ControlKind::ListBox:
        case ControlKind::Line:
        case ControlKind::Timer:
            return;
    }
}

void Toolkit::clearList(ControlId id) {
    list(id);
    m_handOver.cleared();
    m_entries.clear();
}

void Toolkit::appendItem(ControlId id, TextView text) {
    list(id);
    if (m_entries.size() >= static_cast<std::size_t>(std::numeric_limits<std::uint32_t>::max())) {
        throw Failure(texts::kOutOfMemory);
    }
    m_entries.append(text);
    m_handOver.appended();
}

Int16 Toolkit::itemCount(ControlId id) {
    list(id);
    return toInt16(static_cast<long long>(m_entries.size()));
}

Text Toolkit::item(ControlId id, Int16 index) {
    list(id);
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) {
        throw Failure(texts::kSubscriptOutOfRange);
    }
    return Text(m_entries.at(static_cast<std::size_t>(index)));
}

void Toolkit::setItem(ControlId id, Int16 index, TextView text) {
    list(id);
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) {
        throw Failure(texts::kSubscriptOutOfRange);
    }
    const auto at = static_cast<std::size_t>(index);
    m_entries.set(at, text);
    m_handOver.rewritten(at);
}

void Toolkit::processPendingEvents() {
    if (!m_window || m_destroyed) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    // One drain: everything that is ready now runs, handlers nested inside included; nothing
    // waits for an event that has not come yet.
    while (g_main_context_pending(nullptr)) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

void Toolkit::showHeldNow() {
    if (!m_window || m_destroyed) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    if (m_showing) {
        return;
    }
    m_showing = true;
    try {
        m_handOver.showNow();
    } catch (...) {
        m_showing = false;
        throw;
    }
    m_showing = false;
    if (!m_deferred.empty() && !m_handOver.holding()) {
        runDeferred();
    }
}

std::intptr_t Toolkit::windowHandle() {
    return m_window && !m_destroyed ? kHandle : 0;
}

Gtk::Window* Toolkit::windowFor(std::intptr_t handle) {
    return handle == kHandle && m_window && !m_destroyed ? m_window.get() : nullptr;
}

int Toolkit::run() {
    if (m_quit) {
        return 0;  // destroyed before the loop began: a quit then would be lost
    }
    m_mainLoop = Glib::MainLoop::create();
    m_mainLoop->run();
    m_mainLoop.reset();
    return 0;
}

void Toolkit::dispatch(std::function<void(WindowEvents&)> call) noexcept {
    if (m_events == nullptr || m_destroyed) {
        return;
    }
    if (m_showing) {
        try {
            m_deferred.push_back(std::move(call));
        } catch (...) {
            // Without memory for it, the event is dropped: nothing may unwind into GTK.
        }
        return;
    }
    {
        // The outermost handler's end hands over what its changes held, also when it closed
        // the window: the widgets live on, unseen, until the toolkit ends.
        const Nesting::Scope running(m_handOver.handlers());
        try {
            call(*m_events);
        } catch (...) {
            // The window's handlers catch their own failures; nothing may unwind into GTK.
        }
    }
    if (!m_deferred.empty() && !m_handOver.holding()) {
        runDeferred();
    }
}

void Toolkit::runDeferred() {
    // From the main loop, as the events would have come: not inside the handler that waited.
    if (m_deferredIdle.connected()) {
        return;
    }
    m_deferredIdle = Glib::signal_idle().connect([this] {
        std::vector<std::function<void(WindowEvents&)>> waiting;
        waiting.swap(m_deferred);
        for (auto& call : waiting) {
            dispatch(std::move(call));
        }
        return false;
    });
}

}  // namespace tarvane::gtk
