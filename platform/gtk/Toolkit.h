// The GTK 4 window toolkit: one top-level Gtk::Window whose controls sit at their twips places on
// a Gtk::Fixed, built from the control table. Knows nothing of the window's handlers beyond
// WindowEvents; depends on base, the platform interfaces and gtkmm only.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Toolkit.h"
#include "platform/gtk/DisplayText.h"
#include "platform/gtk/EntryList.h"

namespace tarvane::gtk {

// Twips per logical pixel: GTK lays out in logical pixels of 1/96 inch and scales by itself on
// HiDPI screens.
inline constexpr float kTwipsPerPixel = 15.0f;

// Entries appended to the list reach the widget in batches of this many at most, or with the next
// hand-over of held changes, whichever comes first: one signal per entry makes filling the list
// quadratic, and waiting for the hand-over costs a search more than these batches. Rewritten rows
// wait for the hand-over.
inline constexpr std::size_t kListBatch = 256;

// Opens the display GTK is given by the environment and readies gtkmm's wrappers; false when
// there is no display. Call once, on the thread that runs the window.
bool initialiseGtk();

class ClientArea;

class Toolkit final : public tarvane::Toolkit {
  public:
    // GTK must have been initialised (gtk_init) on this thread.
    Toolkit();
    ~Toolkit() override;
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    void createWindow(const WindowSpec& window, std::span<const ControlSpec> controls,
                      WindowEvents& events) override;
    void showWindow(ControlId focus) override;
    void destroyWindow() override;

    void hide(ControlId id) override;
    float left(ControlId id) override;
    float width(ControlId id) override;
    void setLeft(ControlId id, float twips) override;
    void setWidth(ControlId id, float twips) override;

    Text text(ControlId id) override;
    void setText(ControlId id, TextView text) override;

    void clearList(ControlId id) override;
    void appendItem(ControlId id, TextView text) override;
    Int16 itemCount(ControlId id) override;
    Text item(ControlId id, Int16 index) override;
    void setItem(ControlId id, Int16 index, TextView text) override;

    void processPendingEvents() override;
    std::intptr_t windowHandle() override;

    // Runs the default main context until the window is destroyed.
    int run();

    // The top-level window for a handle this toolkit gave out, or nullptr (none, or destroyed):
    // what the dialogs of this backend make themselves transient for.
    Gtk::Window* windowFor(std::intptr_t handle);
    // The window itself, for the program's drivers and tests; nullptr before createWindow.
    Gtk::Window* window() { return m_window.get(); }
    bool destroyed() const { return m_destroyed; }

  private:
    struct Control {
        const ControlSpec* design = nullptr;
        Gtk::Widget* widget = nullptr;                   // owned by the Fixed; nullptr for a timer
        float left = 0, top = 0, width = 0, height = 0;  // twips: the source of truth
        bool hidden = false;
        // A label's or text box's exact text, as the program last set it, and what the widget
        // was given for it: the widget can hold neither stray bytes nor NULs, so while it still
        // shows what it was given, the exact text is the truth.
        Text exact;
        std::string shown;
        int boxWidth = 0, boxHeight = 0;  // a label's style around its text, in pixels
        // A label's text is measured in a layout of its own, made once with the label's font
        // and settings and given each new text: the label itself is not touched for it.
        Glib::RefPtr<Pango::Layout> measure;
        // While a handler runs, a label's new text and place wait here (its exact text, its
        // shown text and its place in twips are true at once) and go to the widget with the
        // next hand-over.
        bool owed = false;
        sigc::connection timer;
    };

    template <class Call>
    void dispatch(Call&& call) noexcept;

    Control& control(ControlId id);
    Control& list(ControlId id);
    Gtk::Widget* createWidget(Control& control);
    Gtk::Widget* createList(Control& control);
    void place(Control& control);
    // Puts the control at its place in pixels and gives it its size.
    void moveWidget(Control& control);
    // Each text box above the option buttons that reach under it.
    void raiseTextBoxes();
    // A label's text or place changed: handed to the widget now when no handler runs, else held.
    void labelChanged(Control& control);
    void applyLabel(Control& control);
    // Held changes (labels, appended and rewritten entries) go to the widgets with a frame: the
    // next one when no handler runs, else the first one after m_nextHandOver.
    void scheduleHandOver();
    void requestHandOverFrame();
    void handOver();
    // The frame of a held hand-over has been drawn: the next one waits by its cost.
    void frameDrawn();
    void fitToText(Control& control);
    void measureLabelBox(Control& control);
    void installStyle(const WindowSpec& window, std::span<const ControlSpec> controls);
    // Hands the appended entries not yet in the widget's model to it, in one signal.
    void flushAppends();
    // Hands the rewritten entries of the model's rows to it, in one signal.
    void flushStale();

    WindowEvents* m_events = nullptr;
    std::unique_ptr<Gtk::Window> m_window;
    std::unique_ptr<ClientArea> m_client;
    Gtk::Fixed* m_fixed = nullptr;
    std::vector<Control> m_controls;  // indexed by ControlId
    Glib::RefPtr<Gtk::CssProvider> m_css;

    // The list: the program's truth and the model the ListView shows, which gets appended and
    // rewritten entries in batches.
    ControlId m_listId = -1;
    EntryList m_entries;
    Glib::RefPtr<Gtk::SingleSelection> m_selection;
    Gtk::ListView* m_listView = nullptr;
    std::size_t m_staleFrom = 0, m_staleTo = 0;  // shown rows rewritten since the model got them

    // Handlers running (nested ones counted). While it is above 0, changes are held and handed
    // over with a frame, at most every kHoldIntervalUs and at most a tenth of the time, and when
    // the outermost handler returns.
    int m_dispatchDepth = 0;
    guint m_handOverTick = 0;
    sigc::connection m_handOverTimer;
    gint64 m_nextHandOver = 0;  // g_get_monotonic_time of the earliest held hand-over
    gint64 m_handOverStart = 0;
    GdkFrameClock* m_frameClock = nullptr;  // held while m_afterPaint is connected to it
    gulong m_afterPaint = 0;

    bool m_destroyed = false;
    bool m_quit = false;
};

}  // namespace tarvane::gtk
