// The GTK 4 window toolkit: one top-level Gtk::Window whose controls sit at their twips places on
// a Gtk::Fixed, built from the control table. Knows nothing of the window's handlers beyond
// WindowEvents; depends on base, the platform interfaces and gtkmm only.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Toolkit.h"
#include "platform/gtk/EntryList.h"
#include "platform/gtk/HandOver.h"
#include "platform/gtk/LabelMeasure.h"
#include "platform/gtk/ListMenu.h"
#include "platform/gtk/StyleSheet.h"
#include "platform/layout/ControlLayout.h"

namespace tarvane::gtk {

// Opens the display GTK is given by the environment and readies gtkmm's wrappers; false when
// there is no display. Call once, on the thread that runs the window.
bool initialiseGtk();

class ClientArea;

class Toolkit final : public tarvane::Toolkit,
                      private HandOver::Placer,
                      private layout::LayoutHooks {
  public:
    // An option button's action for assistive tools, as they see it: "option.choose".
    static constexpr char kOptionActions[] = "option";
    static constexpr char kChooseAction[] = "choose";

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
    void alignRight(ControlId label, ControlId edge) override;

    Text text(ControlId id) override;
    void setText(ControlId id, TextView text) override;

    void clearList(ControlId id) override;
    void appendItem(ControlId id, TextView text) override;
    Int16 itemCount(ControlId id) override;
    Text item(ControlId id, Int16 index) override;
    void setItem(ControlId id, Int16 index, TextView text) override;

    void processPendingEvents() override;
    // Hands the held labels and rows over and runs the main context until a frame with them has
    // been painted (at most a quarter of a second); clicks, timer ticks and close requests that
    // come meanwhile wait, in order, until the outermost handler has returned.
    void showHeldNow() override;
    std::intptr_t windowHandle() override;

    // Runs the default main context until the window is destroyed.
    int run();

    // The top-level window for a handle this toolkit gave out, or nullptr (none, or destroyed):
    // what the dialogs of this backend make themselves transient for.
    Gtk::Window* windowFor(std::intptr_t handle);
    // The window itself, for the program's drivers and tests; nullptr before createWindow.
    Gtk::Window* window() { return m_window.get(); }
    // The list's context menu, for the program's drivers and tests; nullptr without a list.
    Gtk::PopoverMenu* listMenu() { return m_listMenu.popover(); }
    bool destroyed() const { return m_destroyed; }

  private:
    struct Control : HeldControl {
        const ControlSpec* design = nullptr;
        Gtk::Widget* widget = nullptr;  // owned by the Fixed; nullptr for a timer
        bool hidden = false;
        // A label's or text box's exact text, as the program last set it (a label shows it as
        // HeldControl::shown; a text box was given `shown`): the widget can hold neither stray
        // bytes nor NULs, so while it still shows what it was given, the exact text is the truth.
        Text exact;
        // Where a self-sizing label measures its text when the layout asks.
        LabelMeasure measure;
        sigc::connection timer;
    };

    // Runs one of the window's handlers; nothing it throws leaves this frame. While showHeldNow
    // waits for its frame, the call waits until the outermost handler has returned.
    void dispatch(std::function<void(WindowEvents&)> call) noexcept;
    void runDeferred();

    Control& control(ControlId id);
    Control& list(ControlId id);
    Gtk::Widget* createWidget(Control& control);
    Gtk::Widget* createList(Control& control);
    // The names, descriptions and actions assistive tools read and use: a text box named by the
    // caption of its label, an option button chosen by an action.
    void describeForAssistiveTools();
    // Gives a label its place from the layout, measured if that is owed; the hand-over calls it
    // before it gives a label to its widget.
    void settle(HeldControl& label) override;

    // The layout's acts. A label's text or place changed: handed to the widget now when no
    // handler runs, else held. Where an option button's place reaches under a text box, the text
    // box lies on top and takes the clicks, as on Windows, where the option button's region
    // leaves that part out: the Fixed draws its children in their order and picks the last one
    // first.
    layout::PixelSize measure(ControlId label, const Text* earlier) override;
    void moveWidget(ControlId id, const layout::PixelRect& place) override;
    void labelMoved(ControlId label) override;
    void coverOption(ControlId option, std::span<const layout::Cover> covers) override;

    WindowEvents* m_events = nullptr;
    StyleSheet m_style;
    std::unique_ptr<Gtk::Window> m_window;
    std::unique_ptr<ClientArea> m_client;
    Gtk::Fixed* m_fixed = nullptr;
    std::vector<Control> m_controls;  // indexed by ControlId
    layout::ControlLayout m_layout{*this};

    // The list: the program's truth and the model the ListView shows, which gets appended and
    // rewritten entries through the hand-over.
    ControlId m_listId = -1;
    EntryList m_entries;
    Glib::RefPtr<Gtk::SingleSelection> m_selection;
    Gtk::ListView* m_listView = nullptr;

    HandOver m_handOver{*this, m_entries};
    ListMenu m_listMenu;
    // While showHeldNow waits for its frame, the handlers' calls that come wait here.
    bool m_showing = false;
    std::vector<std::function<void(WindowEvents&)>> m_deferred;
    sigc::connection m_deferredIdle;

    bool m_destroyed = false;
    bool m_quit = false;
    Glib::RefPtr<Glib::MainLoop> m_mainLoop;  // while run() runs
};

}  // namespace tarvane::gtk
