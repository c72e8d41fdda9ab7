// What the GTK window tests share: the real program (the GTK toolkit, the Linux file layer and
// Frm_Main) in this process, and a user's ways of reaching its window: widgets found by name,
// activated as the keyboard activates them, the main context run until something shows.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/GtkProgram.h"
#include "platform/gtk/Toolkit.h"
#include "tests/gtk/WidgetLookup.h"
#include "window/Controls.h"
#include "window/Frm_Main.h"

namespace tarvane::gtk::testing {

// How long a test waits for something the program does before it fails: far more than any
// event, frame or run of these tests takes, on a loaded machine of two cores with the sanitizers,
// so that only a program that never does it fails.
inline constexpr int kPatienceMs = 30000;

// Runs the default main context for a while, or until `done` holds; says whether it held.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = kPatienceMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        // Not blocking: a timeout of our own could otherwise wait behind an idle main context.
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
    return true;
}

inline void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

// Runs the main context until the widget's window has drawn a frame asked for now: what was
// laid out before the call has its place on screen then, however slow the machine.
inline bool pumpUntilDrawn(Gtk::Widget& widget) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    if (clock == nullptr) {
        return false;  // not realized: it draws nothing
    }
    struct Wait {
        bool drawn = false;
        Glib::RefPtr<Glib::MainLoop> loop = Glib::MainLoop::create();
    } wait;
    // gdkmm wraps no after-paint signal: connected through GObject.
    const gulong handler =
        g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                             auto& waiting = *static_cast<Wait*>(data);
                             waiting.drawn = true;
                             waiting.loop->quit();
                         }),
                         &wait);
    sigc::connection patience = Glib::signal_timeout().connect(
        [&] {
            wait.loop->quit();
            return false;
        },
        kPatienceMs);
    widget.queue_draw();
    wait.loop->run();
    patience.disconnect();
    g_signal_handler_disconnect(clock, handler);
    return wait.drawn;
}

// While it lives, every round of the default main context takes at least `pauseUs` more: a loop
// that lets pending events run between its steps (a search, an operation) then takes at least
// that long a step, so that a test can make a run last as long as it needs on any machine
// instead of hoping that the machine is slow enough. A source of the highest priority that is
// never ready, whose prepare, called at every round, pauses.
class SlowEventRounds {
  public:
    explicit SlowEventRounds(gulong pauseUs) {
        static GSourceFuncs pausing = {
            [](GSource* source, gint* timeout) -> gboolean {
                g_usleep(reinterpret_cast<Pausing*>(source)->pauseUs);
                *timeout = -1;
                return FALSE;
            },
            [](GSource*) -> gboolean { return FALSE; },
            [](GSource*, GSourceFunc, gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
            nullptr,
            nullptr,
            nullptr};
        m_source = g_source_new(&pausing, sizeof(Pausing));
        reinterpret_cast<Pausing*>(m_source)->pauseUs = pauseUs;
        g_source_set_priority(m_source, G_PRIORITY_HIGH);
        g_source_attach(m_source, nullptr);
    }
    ~SlowEventRounds() {
        g_source_destroy(m_source);
        g_source_unref(m_source);
    }
    SlowEventRounds(const SlowEventRounds&) = delete;
    SlowEventRounds& operator=(const SlowEventRounds&) = delete;

  private:
    struct Pausing {
        GSource source;
        gulong pauseUs;
    };
    GSource* m_source;
};

// The rectangle a widget takes in the window's client area, in logical pixels.
struct Box {
    double x, y, width, height;
    double right() const { return x + width; }
};

// A list model read as the list widget reads it: its count, and each row's item made and
// read for its string.
class ShownRows {
  public:
    explicit ShownRows(Glib::RefPtr<Gio::ListModel> model) : m_model(std::move(model)) {}

    guint get_n_items() const { return m_model->get_n_items(); }
    std::string get_string(guint position) const {
        const auto item =
            std::dynamic_pointer_cast<Gtk::StringObject>(m_model->get_object(position));
        if (!item) {
            throw std::runtime_error("no string row at " + std::to_string(position));
        }
        return item->get_string();
    }
    GListModel* gobj() const { return m_model->gobj(); }

  private:
    Glib::RefPtr<Gio::ListModel> m_model;
};

// The real program, as GtkProgram assembles it for app/LinuxMain.cpp too, with its window shown.
// Its state folder is the user's, which the tests' main puts in a temporary folder.
class Program : public GtkProgram {
  public:
    Program() {
        window.start();
        // Mapped is not yet laid out: on Wayland the window gets its first layout only once the
        // compositor has configured it, which a busy machine can delay well past the mapping.
        EXPECT_TRUE(pumpUntil([&] {
            return toolkit.window()->get_mapped() && clientArea().get_width() > 0;
        })) << "the window did not show";
        EXPECT_TRUE(pumpUntilDrawn(*toolkit.window())) << "the window drew no frame";
    }
    ~Program() {
        if (!window.closed()) {
            toolkit.destroyWindow();
        }
        pumpFor(20);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Gtk::Window& gtkWindow() { return *toolkit.window(); }

    Gtk::Widget& widget(ControlId id) {
        Gtk::Widget* found = findWidget(gtkWindow(), kControls[static_cast<std::size_t>(id)].name);
        if (found == nullptr) {
            throw std::runtime_error(std::string("no widget ") + kControls[id].name);
        }
        return *found;
    }
    // The client area: the parent of the Fixed that holds the controls.
    Gtk::Widget& clientArea() { return *gtkWindow().get_child(); }

    Box box(ControlId id) {
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(widget(id).gobj(), clientArea().gobj(), &bounds)) {
            return Box{-1, -1, -1, -1};
        }
        return Box{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
    }

    // What a user types into a text box ends up as its text.
    void type(ControlId id, const std::string& text) {
        dynamic_cast<Gtk::Editable&>(widget(id)).set_text(text);
    }
    std::string shown(ControlId id) {
        Gtk::Widget& w = widget(id);
        if (auto* label = dynamic_cast<Gtk::Label*>(&w)) {
            return label->get_text();
        }
        return dynamic_cast<Gtk::Editable&>(w).get_text();
    }
    // Space or Enter on a focused button: the widget's own activation, which clicks it.
    void activate(ControlId id) { gtk_widget_activate(widget(id).gobj()); }

    // Clicks and waits until the status line shows `status` (or the time is up).
    bool clickUntilStatus(ControlId id, const Text& status, int timeoutMs = kPatienceMs) {
        activate(id);
        return pumpUntil([&] { return statusText() == status; }, timeoutMs);
    }

    Text statusText() { return toolkit.text(lbl_State); }

    // The widget that draws a control's text: the list's view inside its scroller, else the
    // control's own widget.
    Gtk::Widget& textWidget(ControlId id) {
        if (id != Lst_Result) {
            return widget(id);
        }
        Gtk::Widget* view = findByClass(widget(Lst_Result), "view");
        if (view == nullptr) {
            throw std::runtime_error("no list view");
        }
        return *view;
    }

    // The rows as the list's model offers them to the widget, once every batch has reached it.
    ShownRows listModel() {
        Gtk::Widget* view = findByClass(widget(Lst_Result), "view");
        auto* list = dynamic_cast<Gtk::ListView*>(view);
        if (list == nullptr) {
            throw std::runtime_error("no list view");
        }
        auto selection = std::dynamic_pointer_cast<Gtk::SingleSelection>(list->get_model());
        return ShownRows(selection->get_model());
    }
};

// Saves what the widget shows as a PNG: a look at the window when a test fails.
inline void savePicture(Gtk::Widget& widget, const std::string& path) {
    auto paintable = Gtk::WidgetPaintable::create(widget);
    auto snapshot = Gtk::Snapshot::create();
    const int width = widget.get_width(), height = widget.get_height();
    paintable->snapshot(snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(snapshot->gobj())));
    if (node == nullptr) {
        return;
    }
    GskRenderer* renderer = gtk_native_get_renderer(widget.get_native()->gobj());
    graphene_rect_t area =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
    gdk_texture_save_to_png(texture, path.c_str());
    g_object_unref(texture);
    gsk_render_node_unref(node);
}

// The file the stand-in browser of these tests appends each address it is asked to open to.
std::string linkRecord();

}  // namespace tarvane::gtk::testing

namespace tarvane::gtk::testing {

// The names of the files directly in a folder, in the kernel's order, as raw bytes: what a search
// of it must list, sub-folders left out.
inline std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* stream = ::opendir(folder.c_str());
    if (stream == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || entry->d_type == DT_DIR) {
            continue;
        }
        names.push_back(name);
    }
    ::closedir(stream);
    return names;
}

inline std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tarvane::gtk::testing
