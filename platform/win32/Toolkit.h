// The Win32 window toolkit: one top-level window of standard controls (BUTTON, EDIT, LISTBOX,
// STATIC) built from the control table, with painting coalesced while handlers run. Knows
// nothing of the window's handlers beyond WindowEvents.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Toolkit.h"
#include "platform/win32/Handles.h"

namespace tarvane::win32 {

// The child-window id of a control is kControlIdBase + its ControlId, so that a driver in another
// process finds each control with GetDlgItem.
inline constexpr int kControlIdBase = 1000;

class Toolkit final : public tarvane::Toolkit {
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

    Text text(ControlId id) override;
    void setText(ControlId id, TextView text) override;

    void clearList(ControlId id) override;
    void appendItem(ControlId id, TextView text) override;
    Int16 itemCount(ControlId id) override;
    Text item(ControlId id, Int16 index) override;
    void setItem(ControlId id, Int16 index, TextView text) override;

    void processPendingEvents() override;
    std::intptr_t windowHandle() override;

    // Runs the message loop until WM_QUIT and returns its exit code.
    int run();

  private:
    struct Control {
        const ControlSpec* design = nullptr;
        HWND hwnd = nullptr;
        float left = 0, top = 0, width = 0, height = 0;  // twips: the source of truth
        bool hidden = false;
        bool redrawOff = false;  // WM_SETREDRAW FALSE sent, painting owed
        bool placeOwed = false;  // a held label's new place, applied when it is shown again
        RECT shownRect{};        // client rectangle where the control was last painted
        std::wstring labelText;  // what a label holds, as the control keeps it
    };

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT colourStatic(HDC dc, HWND child, WPARAM wParam, LPARAM lParam);

    template <class Call>
    void dispatch(Call&& call) noexcept;

    Control& control(ControlId id);
    HWND createChild(Control& control, HFONT font);
    int pixelsX(float twips) const;
    int pixelsY(float twips) const;
    RECT pixelRect(const Control& control) const;
    void clipOptionsUnderTextBoxes();
    void place(Control& control);
    void moveTo(Control& control, UINT flags);
    void fitToText(Control& control);
    // A mutated list or label stops painting until the next showing of the dirty controls.
    void holdPainting(Control& control);
    void showDirty();
    void showDirtyNow();
    void showDirtyIfDue();
    void pumpOnce();

    HWND m_window = nullptr;
    WindowEvents* m_events = nullptr;
    std::vector<Control> m_controls;  // indexed by ControlId
    int m_dpiX = 96, m_dpiY = 96;
    Font m_windowFont;
    MemoryDc m_measure;            // where labels measure their texts
    std::vector<Font> m_ownFonts;  // fonts of controls that do not use the window's
    HWND m_lastFocus = nullptr;
    int m_dispatchDepth = 0;
    bool m_anyDirty = false;
    double m_nextShow = 0;  // milliseconds of the performance counter
};

}  // namespace tarvane::win32
