// The Win32 window toolkit: one top-level window of standard controls (BUTTON, EDIT, LISTBOX,
// STATIC) built from the control table, with painting held back while handlers run. Knows
// nothing of the window's handlers beyond WindowEvents.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Toolkit.h"
#include "platform/win32/Handles.h"
#include "platform/win32/PaintHold.h"
#include "platform/win32/TextMeasure.h"

namespace tarvane::win32 {

// The child-window id of a control is kControlIdBase + its ControlId, so that a driver in another
// process finds each control with GetDlgItem.
inline constexpr int kControlIdBase = 1000;

class Toolkit final : public tarvane::Toolkit, private PaintHold::LabelPlacer {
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
    // A control of the table: its design, its place in twips (the source of truth) and what the
    // painting hold-back knows of it. A timer has no window.
    struct Control : HeldControl {
        const ControlSpec* design = nullptr;
        float left = 0, top = 0, width = 0, height = 0;
        HFONT font = nullptr;  // given to the control when it was made, owned by the toolkit
        // A self-sizing label measures its text only when it is seen (shown, or its width or
        // left read): until then its width and height are those of an earlier text.
        bool measured = true;
        // An alignRight not yet worked out: the right edge in twips, and the text whose width it
        // takes when that is not the label's current one (set again since).
        std::optional<float> alignedRight;
        std::optional<std::wstring> alignedText;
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
    int pixelsX(float twips) const;
    int pixelsY(float twips) const;
    RECT pixelRect(const Control& control) const;
    void place(Control& control);
    // Works out a label's width (and height) and its aligned place, if they are owed; the
    // hold-back calls it before it hands a label's place to its window.
    void settle(HeldControl& label) override;
    void settleControl(Control& control);

    HWND m_window = nullptr;
    WindowEvents* m_events = nullptr;
    std::vector<Control> m_controls;  // indexed by ControlId; never resized once the window exists
    int m_dpiX = 96, m_dpiY = 96;
    Font m_windowFont;
    std::vector<Font> m_ownFonts;  // fonts of controls that do not use the window's
    TextMeasure m_measure;         // after the fonts: gives them back before they are deleted
    HWND m_lastFocus = nullptr;
    PaintHold m_paint;
};

}  // namespace tarvane::win32
