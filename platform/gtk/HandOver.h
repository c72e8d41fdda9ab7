// The hand-over of what handlers hold back from the GTK widgets, as the Win32 toolkit's hand-over
// does for its windows: while a handler runs, a label's text and place and the list's rewritten
// rows wait here and reach the widgets with a frame when one is due by the clock and when the
// outermost handler returns. Outside every handler a label reaches its widget at once and rows go
// with the next frame; appended rows also go in batches. Depends on gtkmm, base and EntryList only.
#pragma once

#include <gtkmm.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base/Nesting.h"
#include "platform/gtk/EntryList.h"

namespace tarvane::gtk {

// While handlers run, a hand-over is due by the clock: kHandOverIntervalUs after the last one
// began, so that the status line shows a current text at least 10 times a second even where the
// frame that follows is late. A frame that costs more than the interval (the first rows a replace
// rewrites each get a new widget) delays the next one by a kCostShare of its cost only, so that
// frames never take all of a loop's time and the line keeps moving.
inline constexpr gint64 kHandOverIntervalUs = 50000;
inline constexpr gint64 kCostShare = 4;

// Entries appended to the list reach the widget in batches of this many at most, or with the next
// hand-over, whichever comes first: one signal per entry makes filling the list quadratic, and
// waiting for the hand-over costs a search more than these batches.
inline constexpr std::size_t kListBatch = 256;

// Rewritten rows that have a widget, handed over at most this many a time while handlers run:
// each gets a new widget, a fifth of a millisecond on a software renderer.
inline constexpr std::size_t kBoundRowsPerHandOver = 48;

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// What the hand-over knows of one control's label: its widget, and the text and place it is to
// show.
struct HeldControl {
    Gtk::Label* label = nullptr;
    std::string shown;  // UTF-8, as the widget shows it
    PixelRect place;    // set by the toolkit's settle, just before the label is handed over
    bool owed = false;  // waits for the next hand-over
};

class HandOver : public sigc::trackable {
  public:
    // What the toolkit does for a label just before it is handed over: works out its place (and
    // measures its text, if that has not been done).
    class Placer {
      public:
        virtual void settle(HeldControl& label) = 0;

      protected:
        ~Placer() = default;
    };

    HandOver(Placer& placer, EntryList& entries) : m_placer(placer), m_entries(entries) {}
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // The holder the labels sit in, whose frames carry the hand-overs; let go before it goes.
    void attach(Gtk::Fixed& fixed) { m_fixed = &fixed; }
    void detach();

    bool holding() const { return m_handlers.inside(); }

    // A label's text or place changed.
    void labelChanged(HeldControl& label);
    // The list: an entry appended, an entry the model shows rewritten, every entry gone.
    void appended();
    void rewritten(std::size_t index);
    void cleared();
    // The list view made a row widget show the entry at `position`, or let it go: rewritten rows
    // are told to the model so that those with a widget go in signals of their own (see
    // flushStale).
    void rowBound(const void* row, std::size_t position);
    void rowUnbound(const void* row);

    // Hands everything held to the widgets now and runs the main context until a frame has been
    // drawn with it; the caller keeps every handler from running meanwhile.
    void showNow();

    // The running handlers: one marked for each scope of a Nesting::Scope over them; the
    // outermost one hands over what is held when it ends.
    Nesting& handlers() noexcept { return m_handlers; }

  private:
    // Rows are held: handed over with the next frame outside every handler, else with the frame
    // that follows the time the hand-over is due.
    void schedule();
    void requestFrame();
    // Everything held to the widgets; while handlers run (`all` false), rows with widgets go a
    // few dozen at a time.
    void handOver(bool all);
    void give(HeldControl& label);
    // The frame of a hand-over has been drawn: the next one waits by its cost as well.
    void frameDrawn();
    // Hands the appended entries the model does not show yet to it, in one signal; likewise the
    // rewritten rows.
    void flushAppends(bool all);
    void flushStale(bool all);

    Placer& m_placer;
    EntryList& m_entries;
    Gtk::Fixed* m_fixed = nullptr;
    std::vector<HeldControl*> m_owed;
    std::size_t m_staleFrom = 0, m_staleTo = 0;  // shown rows rewritten since the model got them
    std::size_t m_laterFrom = 0, m_laterTo = 0;  // rows with widgets left for the next hand-over
    std::vector<std::pair<const void*, std::size_t>> m_boundRows;  // row widgets and positions

    Nesting m_handlers{[this] { handOver(true); }};
    guint m_tick = 0;
    sigc::connection m_timer;
    gint64 m_nextHandOver = 0;  // g_get_monotonic_time of the earliest hand-over while held
    gint64 m_handOverStart = 0;
    Glib::RefPtr<Gdk::FrameClock> m_frameClock;  // held while a drawn frame is awaited
    sigc::connection m_afterPaint;
    long long m_framesDrawn = 0;
};

}  // namespace tarvane::gtk
