// The hand-over of what handlers hold back from the Win32 window's controls, as the GTK toolkit's
// hand-over does for its widgets: a list or label changed while a handler runs stops painting and
// is shown again when due (at most 20 times a second, the labels alone by the clock in between)
// and when the outermost handler returns; a change outside every handler is shown at once. A held
// label keeps its text and place here and hands them to its window when it is shown. Depends on
// <windows.h> and base only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/Nesting.h"

namespace tarvane::win32 {

// Held-back painting is shown at most 20 times a second while a handler lets events run, and
// never more than a twentieth of the time: showing a list under Wine costs milliseconds (most of
// them its scroll bar's), appending to one that does not paint a microsecond.
inline constexpr double kShowIntervalMs = 50;
inline constexpr double kShowCostFactor = 19;
// Between those showings the held labels alone are shown by the clock, kLabelShowIntervalMs after
// the last showing began, so that the status line shows a current text more than 10 times a
// second; a label's showing costs a fraction of a list's (about 3 ms under Wine), and takes at
// most a fifth of the time.
inline constexpr double kLabelShowIntervalMs = 80;
inline constexpr double kLabelCostFactor = 4;

// When the next showing is due after one that ran from `startMs` to `endMs`.
double nextShowingAt(double startMs, double endMs);
// When the next showing of the labels alone is due after one that ran from `startMs` to `endMs`.
double nextLabelShowingAt(double startMs, double endMs);

// Milliseconds of the performance counter: the clock of the interval rule.
double milliseconds();

// What the hand-over knows of one control: its window, and for a held one what it owes that
// window. A label's text and place live here, so that holding them costs no call to the system.
struct HeldControl {
    HWND hwnd = nullptr;
    bool label = false;
    bool hidden = false;      // a hidden control paints nothing and is never held
    bool held = false;        // WM_SETREDRAW FALSE sent: painting owed
    bool placeOwed = false;   // a held label's place, handed to its window when it is shown
    bool textOwed = false;    // a held label's text, likewise
    bool settleOwed = false;  // a label's place waits for its text to be measured
    RECT place{};             // a label's place in client pixels (once settled)
    RECT shownRect{};         // a label's client rectangle where it was last painted
    std::wstring text;        // a label's text, up to a NUL as the control keeps it
};

class HandOver {
  public:
    // What the toolkit does for a label just before its place is handed to its window: works
    // out that place (and measures its text, if that has not been done), marking it owed when it
    // changed.
    class Placer {
      public:
        virtual void settle(HeldControl& label) = 0;

      protected:
        ~Placer() = default;
    };

    HandOver() = default;
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // The window whose background is painted again under a label that moved or shrank, and the
    // toolkit that places its labels.
    void attach(HWND window, Placer& placer) noexcept {
        m_window = window;
        m_placer = &placer;
    }
    // The window is gone: nothing is owed to it any more.
    void forget() noexcept;

    // Stops the control's painting until the next showing.
    void hold(HeldControl& control);
    // The one call after every change of a control: outside every handler it shows what is held
    // at once; inside one the showing waits until it is due or the outermost handler returns.
    void changed();
    // Inside a handler that lets events run: shows what is held once it is due.
    void showIfDue();
    // Shows what is held now, due or not, each control painted at once (its WM_PAINT sent, no
    // message of the queue handled).
    void showHeldNow();

    // A label's text and place: kept while its painting is held, handed to its window at once
    // otherwise. Throws Failure when the window refuses the text. A label whose place waits for
    // its text to be measured says so with placeLater; the placer settles it when it is shown.
    void setLabelText(HeldControl& label, std::wstring text);
    void setLabelPlace(HeldControl& label, RECT place);
    void placeLater(HeldControl& label);
    // The label's text as the program last set it; the control's own text when nothing is owed,
    // which is the truth even when something outside the program has set it.
    std::wstring labelText(const HeldControl& label) const;

    // Gives the control its owed place and text and turns its painting on, without painting it:
    // for a control about to be hidden.
    void release(HeldControl& control);

    // The running handlers: one marked for each scope of a Nesting::Scope over them; the
    // outermost one shows what is held when it ends.
    Nesting& handlers() noexcept { return m_handlers; }

  private:
    void show();
    void showNow();
    // Shows the held labels alone; the other held controls stay held.
    void showLabels();
    void showControl(HeldControl& control);
    void handOver(HeldControl& control);

    HWND m_window = nullptr;
    Placer* m_placer = nullptr;
    std::vector<HeldControl*> m_held;  // in the order they were held
    // Nothing the showing throws may unwind into the window procedure that ran the handler.
    Nesting m_handlers{[this] {
        try {
            show();
        } catch (...) {
        }
    }};
    double m_nextShow = 0;       // milliseconds()
    double m_nextLabelShow = 0;  // milliseconds()
};

}  // namespace tarvane::win32
