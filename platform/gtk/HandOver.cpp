// A label changed while a handler runs costs no call into GTK: its text and place wait until the
// hand-over, which gives each label its text and place once, measured then, and the list its
// appended rows in one signal and its rewritten rows in a few. A frame's cost is measured from the
// hand-over in its update phase to the end of its paint.
#include "platform/gtk/HandOver.h"

#include <algorithm>

namespace tarvane::gtk {

namespace {

// The longest showNow waits for its frame: a window that is not mapped draws none.
constexpr gint64 kShowNowLimitUs = 250000;

}  // namespace

HandOver::~HandOver() {
    detach();
}

void HandOver::detach() {
    if (m_tick != 0 && m_fixed != nullptr) {
        m_fixed->remove_tick_callback(m_tick);
    }
    m_tick = 0;
    m_timer.disconnect();
    m_afterPaint.disconnect();
    m_frameClock.reset();
    m_owed.clear();
    m_fixed = nullptr;
}

void HandOver::labelChanged(HeldControl& label) {
    if (!m_handlers.inside()) {
        give(label);
        return;
    }
    if (!label.owed) {
        label.owed = true;
        m_owed.push_back(&label);
    }
    schedule();
}

void HandOver::appended() {
    if (m_entries.size() - m_entries.shown() >= kListBatch) {
        flushAppends(false);
    } else {
        schedule();
    }
}

void HandOver::rewritten(std::size_t index) {
    if (index >= m_entries.shown()) {
        return;  // goes to the widget with the appended entries
    }
    // Rows already shown are rewritten in batches as well: one signal per entry costs several
    // times the rest of a replace step.
    if (m_staleFrom < m_staleTo && (index + 1 < m_staleFrom || index > m_staleTo)) {
        flushStale(false);  // a write far from the stale rows starts a range of its own
    }
    m_staleFrom = m_staleFrom < m_staleTo ? std::min(m_staleFrom, index) : index;
    m_staleTo = std::max(m_staleTo, index + 1);
    schedule();
}

void HandOver::cleared() {
    m_staleFrom = m_staleTo = 0;
    m_laterFrom = m_laterTo = 0;
}

void HandOver::schedule() {
    if (m_fixed == nullptr) {
        return;
    }
    if (m_tick != 0 || m_timer.connected()) {
        return;
    }
    const gint64 wait = m_handlers.inside() ? m_nextHandOver - g_get_monotonic_time() : 0;
    if (wait > 0) {
        // Until the hand-over is due nothing asks for a frame, so the window stands still.
        m_timer = Glib::signal_timeout().connect(
            [this] {
                requestFrame();
                return false;
            },
            static_cast<unsigned>((wait + 999) / 1000));
        return;
    }
    requestFrame();
}

void HandOver::requestFrame() {
    if (m_tick != 0 || m_fixed == nullptr) {
        return;
    }
    m_tick = m_fixed->add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& frameClock) {
        m_tick = 0;
        const gint64 start = g_get_monotonic_time();
        handOver(!m_handlers.inside());
        // The frame's own cost is known once it has been painted: after GDK's own handler.
        if (!m_afterPaint.connected()) {
            m_handOverStart = start;
            m_frameClock = frameClock;
            m_afterPaint = frameClock->signal_paint().connect(
                sigc::mem_fun(*this, &HandOver::frameDrawn), true);
        }
        return false;
    });
}

void HandOver::frameDrawn() {
    const gint64 end = g_get_monotonic_time();
    m_nextHandOver =
        std::max(m_handOverStart + kHandOverIntervalUs, end + (end - m_handOverStart) / kCostShare);
    m_afterPaint.disconnect();
    m_frameClock.reset();
    ++m_framesDrawn;
}

void HandOver::handOver(bool all) {
    m_nextHandOver = g_get_monotonic_time() + kHandOverIntervalUs;
    m_timer.disconnect();
    if (m_tick != 0 && m_fixed != nullptr) {
        m_fixed->remove_tick_callback(m_tick);
        m_tick = 0;
    }
    // Settling and giving run no handler, so nothing is held anew while this goes through them.
    std::vector<HeldControl*> owed;
    owed.swap(m_owed);
    for (HeldControl* label : owed) {
        give(*label);
    }
    flushStale(all);
    flushAppends(all);
}

void HandOver::give(HeldControl& label) {
    label.owed = false;
    m_placer.settle(label);
    GtkLabel* widget = label.label->gobj();
    if (label.shown != gtk_label_get_text(widget)) {
        gtk_label_set_text(widget, label.shown.c_str());
    }
    if (m_fixed != nullptr) {
        m_fixed->move(*label.label, label.place.x, label.place.y);
    }
    label.label->set_size_request(std::max(label.place.width, 0), std::max(label.place.height, 0));
}

void HandOver::flushAppends(bool all) {
    if (m_entries.shown() >= m_entries.size()) {
        return;
    }
    flushStale(all);
    m_entries.showAppended();
}

void HandOver::rowBound(const void* row, std::size_t position) {
    rowUnbound(row);
    m_boundRows.emplace_back(row, position);
}

void HandOver::rowUnbound(const void* row) {
    std::erase_if(m_boundRows, [row](const auto& bound) { return bound.first == row; });
}

void HandOver::flushStale(bool all) {
    if (m_laterFrom < m_laterTo) {
        m_staleFrom = m_staleFrom < m_staleTo ? std::min(m_staleFrom, m_laterFrom) : m_laterFrom;
        m_staleTo = std::max(m_staleTo, m_laterTo);
        m_laterFrom = m_laterTo = 0;
    }
    if (m_staleFrom >= m_staleTo) {
        return;
    }
    const std::size_t from = m_staleFrom, to = std::min(m_staleTo, m_entries.shown());
    m_staleFrom = m_staleTo = 0;
    // A change that reaches rows with widgets makes GTK fetch every item it adds, to find the
    // widgets it can keep, and give each of those rows a new widget: a replace's first range of
    // thousands of rows costs tens of milliseconds that way, most of them for the rows with
    // widgets (about 200, made ahead of scrolling). So the rows with widgets go in signals of
    // their own, a few dozen a hand-over, and the rows between them (none with a widget) in one
    // signal each, which cost GTK about nothing.
    std::vector<std::size_t> cuts;
    for (const auto& [row, position] : m_boundRows) {
        if (position >= from && position < to) {
            cuts.push_back(position);
            cuts.push_back(position + 1);
        }
    }
    cuts.push_back(from);
    cuts.push_back(to);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    const auto bound = [&](std::size_t position) {
        return std::any_of(m_boundRows.begin(), m_boundRows.end(),
                           [position](const auto& row) { return row.second == position; });
    };
    std::size_t budget = all ? to - from : kBoundRowsPerHandOver;
    std::size_t start = cuts.front();
    for (std::size_t i = 1; i < cuts.size(); ++i) {
        const std::size_t cut = cuts[i];
        // Adjacent rows alike (both with a widget, or both without) go together.
        if (i + 1 < cuts.size() && bound(cut - 1) == bound(cut)) {
            continue;
        }
        if (!bound(start)) {
            m_entries.showRewritten(start, cut);
        } else {
            const std::size_t now = std::min(cut - start, budget);
            budget -= now;
            m_entries.showRewritten(start, start + now);
            if (start + now < cut) {
                // The rest with the next hand-over.
                m_laterFrom =
                    m_laterFrom < m_laterTo ? std::min(m_laterFrom, start + now) : start + now;
                m_laterTo = std::max(m_laterTo, cut);
            }
        }
        start = cut;
    }
    if (m_laterFrom < m_laterTo) {
        schedule();
    }
}

void HandOver::showNow() {
    handOver(true);
    if (m_fixed == nullptr || !m_fixed->get_mapped()) {
        return;
    }
    // The frame that shows what was handed over: asked for now, awaited until it is painted.
    const long long before = m_framesDrawn;
    requestFrame();
    const gint64 limit = g_get_monotonic_time() + kShowNowLimitUs;
    while (m_framesDrawn == before && g_get_monotonic_time() < limit) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(500);
        }
    }
}

}  // namespace tarvane::gtk
