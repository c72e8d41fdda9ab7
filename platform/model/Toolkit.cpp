// The in-memory window toolkit.
#include "platform/model/Toolkit.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace tarvane::model {

namespace {

// Both widths are in twips and divide evenly by 15: 21 pixels for a wide character and 11 for a
// narrow one.
constexpr float kWideWidth = 315.0f;
constexpr float kNarrowWidth = 165.0f;

// Covers the East Asian blocks and fullwidth forms; halfwidth katakana, from 0xFF61, stay narrow.
// It judges single UTF-16 units, so a character outside the basic plane counts as two narrow ones.
bool isWide(char16_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

}  // namespace

float Toolkit::textWidth(TextView text) {
    float width = 0;
    for (char16_t c : text) {
        width += isWide(c) ? kWideWidth : kNarrowWidth;
    }
    return width;
}

// The gate for calls that name a control. It comes before the failure switch in its callers, so a
// call on a destroyed window is counted as a touch and never reaches the switch. An unknown id
// throws std::out_of_range from at().
Control& Toolkit::use(ControlId id) {
    if (m_destroyed) {
        ++m_touchesAfterDestroy;
        throw Failure(u"窗口已关闭");
    }
    return m_controls.at(id);
}

void Toolkit::createWindow(const WindowSpec& window, std::span<const ControlSpec> controls,
                           WindowEvents& events) {
    m_window = window;
    // Only the address is kept, so events must outlive the window's use. The input methods below
    // call through it and need createWindow() to have run first.
    m_events = &events;
    for (const ControlSpec& design : controls) {
        m_controls.emplace(design.id, Control{design,
                                              design.left,
                                              design.top,
                                              design.width,
                                              design.height,
                                              design.caption,
                                              true,
                                              false,
                                              {},
                                              {}});
    }
    m_layout.create(controls, layout::PixelGrid(), layout::ControlLayout::Captions::TableWidths);
}

layout::PixelSize Toolkit::measure(ControlId label, const Text* earlier) {
    const Control& c = m_controls.at(label);
    // At 96 DPI a pixel is 15 twips, and the widths are whole pixels; the height stays.
    const float width = textWidth(earlier != nullptr ? *earlier : c.text);
    return {static_cast<int>(width / 15.0f), m_layout.pixelPlace(label).height};
}

// The rectangle passed in is ignored; the control's place is read back from m_layout, which holds
// the values the program reads.
void Toolkit::moveWidget(ControlId id, const layout::PixelRect&) {
    copyPlace(id);
}

void Toolkit::labelMoved(ControlId label) {
    // Settling comes first so that the copied place is the final one.
    m_layout.settle(label);
    copyPlace(label);
}

void Toolkit::copyPlace(ControlId id) {
    Control& c = m_controls.at(id);
    const layout::ControlLayout::Place place = m_layout.place(id);
    c.left = place.left, c.top = place.top, c.width = place.width, c.height = place.height;
}

void Toolkit::showWindow(ControlId focus) {
    m_shown = true;
    m_focus = focus;
}

// Waiting actions are dropped, but the controls stay in m_controls, so their last state remains
// there. An action may call this while it runs: processPendingEvents() has already moved it out of
// the queue.
void Toolkit::destroyWindow() {
    m_destroyed = true;
    m_shown = false;
    m_queue.clear();
    m_scheduled.clear();
}

void Toolkit::hide(ControlId id) {
    use(id).visible = false;
}

float Toolkit::left(ControlId id) {
    // Called only for its checks. The value comes from m_layout, not from the copy in the Control.
    use(id);
    m_failures.call(Op::GetLeft);
    return m_layout.left(id);
}

float Toolkit::width(ControlId id) {
    use(id);
    m_failures.call(Op::GetWidth);
    return m_layout.width(id);
}

void Toolkit::setLeft(ControlId id, float twips) {
    use(id);
    m_failures.call(Op::SetLeft);
    m_layout.setLeft(id, twips);
}

void Toolkit::setWidth(ControlId id, float twips) {
    use(id);
    m_failures.call(Op::SetWidth);
    m_layout.setWidth(id, twips);
}

void Toolkit::alignRight(ControlId label, ControlId edge) {
    use(edge);
    use(label);
    // The points where the window's own Width, Width, Left reads and Left write would fail.
    m_failures.call(Op::GetWidth);
    m_failures.call(Op::GetWidth);
    m_failures.call(Op::GetLeft);
    m_failures.call(Op::SetLeft);
    // Reached only when all four points have passed, so a failure at any of them leaves the layout
    // unchanged.
    m_layout.alignRight(label, edge);
}

Text Toolkit::text(ControlId id) {
    Control& c = use(id);
    m_failures.call(Op::GetText);
    return c.text;
}

void Toolkit::setText(ControlId id, TextView text) {
    Control& c = use(id);
    m_failures.call(Op::SetText);
    // Must run before the assignment below: the lambda reads c.text by reference and would
    // otherwise return the new text as the earlier one. Resizing comes after the assignment, so
    // that measure() sees the new text.
    m_layout.textChanged(id, [&c] { return c.text; });
    c.text = Text(text);
    c.textHistory.push_back(c.text);
    if (c.design.autoSize) {
        labelMoved(id);
    }
}

void Toolkit::clearList(ControlId id) {
    Control& c = use(id);
    m_failures.call(Op::ClearList);
    c.items.clear();
}

void Toolkit::appendItem(ControlId id, TextView text) {
    Control& c = use(id);
    m_failures.call(Op::AppendItem);
    c.items.emplace_back(text);
}

Int16 Toolkit::itemCount(ControlId id) {
    Control& c = use(id);
    m_failures.call(Op::ItemCount);
    return toInt16(static_cast<long long>(c.items.size()));
}

Text Toolkit::item(ControlId id, Int16 index) {
    Control& c = use(id);
    m_failures.call(Op::GetItem);
    // Indexes count from zero; one at or past the item count throws std::out_of_range from at().
    return c.items.at(static_cast<std::size_t>(index));
}

void Toolkit::setItem(ControlId id, Int16 index, TextView text) {
    Control& c = use(id);
    m_failures.call(Op::SetItem);
    c.items.at(static_cast<std::size_t>(index)) = Text(text);
}

void Toolkit::processPendingEvents() {
    if (m_destroyed) {
        ++m_touchesAfterDestroy;
        throw Failure(u"窗口已关闭");
    }
    m_failures.call(Op::ProcessEvents);
    // Counted only after the switch has let the call through, so a failed call does not use up a
    // pump. Actions scheduled for this pump join the queue behind those already posted.
    ++m_pumps;
    for (auto due = m_scheduled.equal_range(m_pumps); due.first != due.second; ++due.first) {
        m_queue.push_back(std::move(due.first->second));
    }
    m_scheduled.erase(m_pumps);
    // Drains what is waiting, also what the handlers run here queue in turn.
    while (!m_queue.empty() && !m_destroyed) {
        // Taken out before it runs, because the action may post more, pump again or destroy the
        // window. If it throws, it is gone and the rest wait for the next pump.
        auto action = std::move(m_queue.front());
        m_queue.pop_front();
        action();
    }
}

void Toolkit::showHeldNow() {
    if (m_destroyed) {
        ++m_touchesAfterDestroy;
        throw Failure(u"窗口已关闭");
    }
    m_failures.call(Op::ShowHeld);
    // Copies the text of each label, hidden ones included, together with the pump count, so later
    // changes do not alter the record.
    HeldShowing showing{{}, m_pumps};
    for (const auto& [id, control] : m_controls) {
        if (control.design.kind == ControlKind::Label) {
            showing.labels.emplace(id, control.text);
        }
    }
    m_heldShowings.push_back(std::move(showing));
}

std::intptr_t Toolkit::windowHandle() {
    if (m_destroyed) {
        ++m_touchesAfterDestroy;
        throw Failure(u"窗口已关闭");
    }
    return kHandle;
}

// Changes the text alone: no failure point, no entry in textHistory and no layout change, unlike
// setText().
void Toolkit::type(ControlId id, TextView text) {
    m_controls.at(id).text = Text(text);
}

void Toolkit::click(ControlId id) {
    if (m_destroyed) {
        return;
    }
    Control& c = m_controls.at(id);
    if (c.design.kind == ControlKind::OptionButton) {
        // All option buttons of the window form one group: clicking the second of three checks it
        // and clears the other two. This and the focus are set before onClick(), so the handler
        // sees the new state.
        for (auto& [otherId, other] : m_controls) {
            if (other.design.kind == ControlKind::OptionButton) {
                other.checked = otherId == id;
            }
        }
    }
    m_focus = id;
    m_events->onClick(id);
}

void Toolkit::closeBox() {
    if (!m_destroyed) {
        m_events->onCloseRequest();
    }
}

void Toolkit::tick(ControlId timer) {
    if (!m_destroyed) {
        m_events->onTimer(timer);
    }
}

MenuItem Toolkit::openListMenu() {
    if (m_destroyed) {
        return {};
    }
    // The item is asked for once, at opening, and kept. chooseListMenuItem() goes by this copy,
    // even if the program's answer would differ by then.
    m_listMenu = m_events->listMenuItem();
    ++m_listMenuOpenings;
    return *m_listMenu;
}

void Toolkit::chooseListMenuItem() {
    // Taking the item closes the menu before onUndo() runs, so a second choice does nothing until
    // the menu is opened again.
    const std::optional<MenuItem> shown = std::exchange(m_listMenu, std::nullopt);
    if (shown && shown->enabled && !m_destroyed) {
        m_events->onUndo();
    }
}

void Toolkit::closeListMenu() {
    m_listMenu.reset();
}

void Toolkit::pressUndoKey() {
    if (m_destroyed) {
        return;
    }
    // Uses find() because showWindow() stores the focus without checking that such a control
    // exists. A focused text box keeps the key to itself, and onUndo() is not called.
    const auto focused = m_controls.find(m_focus);
    if (focused != m_controls.end() && focused->second.design.kind == ControlKind::TextBox) {
        return;
    }
    m_events->onUndo();
}

void Toolkit::setFocus(ControlId id) {
    m_controls.at(id);  // a control of the window
    m_focus = id;
}

void Toolkit::post(std::function<void()> action) {
    m_queue.push_back(std::move(action));
}

void Toolkit::postAtPump(long long n, std::function<void()> action) {
    // Counted from the pumps made so far: after 3 pumps, an n of 1 runs in the 4th. It must be at
    // least 1, since processPendingEvents() raises the count before looking up what is due.
    m_scheduled.emplace(m_pumps + n, std::move(action));
}

}  // namespace tarvane::model
