// The Win32 window toolkit: one top-level window of standard controls (BUTTON, EDIT, LISTBOX,
// STATIC) built from the control table, with painting held back while handlers run. Knows
// nothing of the window's handlers beyond WindowEvents.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Toolkit.h"
#include "platform/layout/ControlLayout.h"
#include "platform/win32/HandOver.h"
#include "platform/win32/Handles.h"
#include "platform/win32/TextMeasure.h"

namespace tarvane::win32 {

// The child-window id of a control is kControlIdBase + its ControlId, so that a driver in another
// process finds each control with GetDlgItem.
inline constexpr int kControlIdBase = 1000;

class Toolkit final : public tarvane::Toolkit,
                      private HandOver::Placer,
                      private layout::LayoutHooks {
  public:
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
    // Shows every held control now, painted at once (its WM_PAINT sent); no message of the
    // queue is handled.
    void showHeldNow() override;
    std::intptr_t windowHandle() override;

    // Runs the message loop until WM_QUIT and returns its exit code.
    int run();

  private:
    // A control of the table: its design and what the hand-over knows of it; its place
    // is the layout's. A timer has no window.
    struct Control : HeldControl {
        const ControlSpec* design = nullptr;
        HFONT font = nullptr;  // given to the control when it was made, owned by the toolkit
    };

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT colourStatic(HDC dc, HWND child, WPARAM wParam, LPARAM lParam);

    // Runs one of the window's handlers; nothing it throws leaves this frame.
    template <class Call>
    void callHandler(Call&& call) noexcept;
    // Hands one message of the queue to the window, as both message loops do.
    void dispatchMessage(MSG& message);
    // The undo key where it is the window's: its focus in none of the window's text boxes.
    bool isWindowsUndoKey(const MSG& message) const;
    // WM_CONTEXTMENU from the list: its menu with the window's item, and the undo handler once
    // the menu has closed with the item chosen.
    void openListMenu(HWND list, LPARAM at);

    Control& control(ControlId id);
    HWND createChild(Control& control, HFONT font, bool opensGroup);
    RECT pixelRect(ControlId id) const;
    // Gives a label its place from the layout, measured if that is owed; the hand-over calls it
    // before it hands a label's place to its window.
    void settle(HeldControl& label) override;

    // The layout's acts. A held label moves once, when it is shown again: the status line moves
    // at every progress text; a text not yet measured is measured when the label is shown.
    layout::PixelSize measure(ControlId label, const Text* earlier) override;
    void moveWidget(ControlId id, const layout::PixelRect& place) override;
    void labelMoved(ControlId label) override;
    void coverOption(ControlId option, std::span<const layout::Cover> covers) override;

    HWND m_window = nullptr;
    WindowEvents* m_events = nullptr;
    std::vector<Control> m_controls;  // indexed by ControlId; never resized once the window exists
    layout::ControlLayout m_layout{*this};
    int m_dpiX = 96, m_dpiY = 96;
    Font m_windowFont;
    std::vector<Font> m_ownFonts;  // fonts of controls that do not use the window's
    TextMeasure m_measure;         // after the fonts: gives them back before they are deleted
    HWND m_lastFocus = nullptr;
    HandOver m_handOver;
};

}  // namespace tarvane::win32
