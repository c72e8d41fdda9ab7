// The in-memory window toolkit: controls with their geometry in twips (laid out by the shared
// control layout, its screen at 96 DPI shown at once), a deterministic text-width rule for
// self-sizing labels, and an event queue that processPendingEvents drains. Unit tests run the real
// window and operations on it. Depends on no toolkit and no operating system.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/Toolkit.h"
#include "platform/layout/ControlLayout.h"
#include "platform/model/FailureSwitch.h"

namespace tarvane::model {

struct Control {
    ControlSpec design;
    float left, top, width, height;  // as the layout last placed the control
    Text text;
    bool visible = true;
    bool checked = false;  // option buttons
    std::vector<Text> items;
    std::vector<Text> textHistory;  // every text the program set, in order
};

class Toolkit final : public tarvane::Toolkit, private layout::LayoutHooks {
  public:
    explicit Toolkit(FailureSwitch& failures) : m_failures(failures) {}
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    // Width of a text in the window's font: 315 twips (21 pixels at 96 DPI) for a wide character
    // (CJK, full-width forms), 165 twips for any other code unit.
    static float textWidth(TextView text);
    static constexpr std::intptr_t kHandle = 0x10EE;

    void createWindow(const WindowSpec& window, std::span<const ControlSpec> controls,
                      WindowEvents& events) override;
    void showWindow(ControlId focus) override;
    void destroyWindow() override;
    void hide(ControlId id) override;
    float left(ControlId id) override;
    float width(ControlId id) override;
    void setLeft(ControlId id, float twips) override;
    void setWidth(ControlId id, float twips) override;
    // Exact at once, with the failure points of its four parts in their order: the edge's Width,
    // the label's Width, the edge's Left (reads), the label's Left (a write).
    void alignRight(ControlId label, ControlId edge) override;
    Text text(ControlId id) override;
    void setText(ControlId id, TextView text) override;
    void clearList(ControlId id) override;
    void appendItem(ControlId id, TextView text) override;
    Int16 itemCount(ControlId id) override;
    Text item(ControlId id, Int16 index) override;
    void setItem(ControlId id, Int16 index, TextView text) override;
    void processPendingEvents() override;
    // Records a showing (see heldShowings); runs nothing that is queued.
    void showHeldNow() override;
    std::intptr_t windowHandle() override;

    // What a test sees and does. None of these counts as a call of the program.
    const Control& control(ControlId id) const { return m_controls.at(id); }
    const WindowSpec& window() const { return m_window; }
    bool shown() const { return m_shown; }
    bool destroyed() const { return m_destroyed; }
    ControlId focus() const { return m_focus; }
    // Operations the program called on the window after it was destroyed; each also failed.
    int touchesAfterDestroy() const { return m_touchesAfterDestroy; }
    long long pumps() const { return m_pumps; }
    // Each showHeldNow the program called: every label's text at that moment, and how many
    // times events had been processed by then.
    struct HeldShowing {
        std::map<ControlId, Text> labels;
        long long pumps;
    };
    const std::vector<HeldShowing>& heldShowings() const { return m_heldShowings; }

    // The user: typing replaces a text box's text; a click selects an option button and runs the
    // click handler; closing presses the close box. Each runs at once, as from an idle window.
    void type(ControlId id, TextView text);
    void click(ControlId id);
    void closeBox();
    void tick(ControlId timer);

    // The list's context menu as the user meets it: opening it (a right-click, or the Menu key
    // or Shift+F10 on the list) asks the window for its item and shows that until it is chosen
    // or closed; choosing runs the undo only when the shown item is enabled. Each returns at
    // once, as from an idle window.
    MenuItem openListMenu();
    void chooseListMenuItem();
    void closeListMenu();
    // The item the open menu shows; nothing while no menu is open.
    const std::optional<MenuItem>& shownListMenu() const { return m_listMenu; }
    // How many times a menu opened.
    int listMenuOpenings() const { return m_listMenuOpenings; }
    // Ctrl+Z with the focus where it is: the window's undo, unless the focus is in a text box,
    // whose own undo it then is (a text box's text is not modelled as typed, so that changes
    // nothing here).
    void pressUndoKey();
    // The focus moved by the user (Tab, a click) to `id`.
    void setFocus(ControlId id);

    // Queues a user action for the next processPendingEvents.
    void post(std::function<void()> action);
    // Queues a user action for the n-th processPendingEvents from now (1: the next one).
    void postAtPump(long long n, std::function<void()> action);

  private:
    Control& use(ControlId id);
    // The layout's acts: a label is measured and placed as soon as it changes, every place is
    // copied into the control a test reads.
    layout::PixelSize measure(ControlId label, const Text* earlier) override;
    void moveWidget(ControlId id, const layout::PixelRect& place) override;
    void labelMoved(ControlId label) override;
    void coverOption(ControlId, std::span<const layout::Cover>) override {}
    void copyPlace(ControlId id);

    FailureSwitch& m_failures;
    WindowSpec m_window{};
    WindowEvents* m_events = nullptr;
    std::map<ControlId, Control> m_controls;
    layout::ControlLayout m_layout{*this};
    std::deque<std::function<void()>> m_queue;
    std::multimap<long long, std::function<void()>> m_scheduled;
    ControlId m_focus = -1;
    std::optional<MenuItem> m_listMenu;
    int m_listMenuOpenings = 0;
    long long m_pumps = 0;
    std::vector<HeldShowing> m_heldShowings;
    int m_touchesAfterDestroy = 0;
    bool m_shown = false;
    bool m_destroyed = false;
};

}  // namespace tarvane::model
