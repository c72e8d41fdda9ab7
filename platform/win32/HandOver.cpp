// Holding costs one WM_SETREDRAW per control and handler, whatever the number of changes; under
// Wine each SetWindowPos and SetWindowTextW is a round trip to the server, so a held label's place
// and text wait here for the showing as well.
#include "platform/win32/HandOver.h"

#include <algorithm>

#include "base/Failure.h"

namespace tarvane::win32 {

double nextShowingAt(double startMs, double endMs) {
    return endMs + std::max(kShowIntervalMs, kShowCostFactor * (endMs - startMs));
}

double nextLabelShowingAt(double startMs, double endMs) {
    return std::max(startMs + kLabelShowIntervalMs, endMs + kLabelCostFactor * (endMs - startMs));
}

double milliseconds() {
    static const double frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return static_cast<double>(value.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

void HandOver::forget() noexcept {
    for (HeldControl* control : m_held) {
        control->held = false;
        control->placeOwed = false;
        control->textOwed = false;
        control->settleOwed = false;
    }
    m_held.clear();
    m_window = nullptr;
    m_placer = nullptr;
}

void HandOver::hold(HeldControl& control) {
    if (control.held || control.hidden) {
        return;
    }
    SendMessageW(control.hwnd, WM_SETREDRAW, FALSE, 0);
    control.held = true;
    m_held.push_back(&control);
}

void HandOver::changed() {
    if (!m_handlers.inside()) {
        show();
    }
}

void HandOver::showIfDue() {
    if (m_held.empty()) {
        return;
    }
    const double now = milliseconds();
    if (now >= m_nextShow) {
        show();
    } else if (now >= m_nextLabelShow) {
        showLabels();
        m_nextLabelShow = nextLabelShowingAt(now, milliseconds());
    }
}

void HandOver::setLabelText(HeldControl& label, std::wstring text) {
    if (!label.held && !SetWindowTextW(label.hwnd, text.c_str())) {
        throw Failure(texts::kOutOfMemory);
    }
    label.textOwed = label.held;
    label.text = std::move(text);
}

void HandOver::placeLater(HeldControl& label) {
    label.settleOwed = true;
    if (!label.held) {
        handOver(label);
    }
}

void HandOver::setLabelPlace(HeldControl& label, RECT place) {
    label.place = place;
    label.placeOwed = true;
    if (!label.held) {
        handOver(label);
    }
}

std::wstring HandOver::labelText(const HeldControl& label) const {
    if (label.textOwed) {
        return label.text;
    }
    const int length = GetWindowTextLengthW(label.hwnd);
    if (length <= 0) {
        return {};
    }
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(label.hwnd, buffer.data(), length + 1);
    buffer.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return buffer;
}

void HandOver::release(HeldControl& control) {
    handOver(control);
    if (control.held) {
        m_held.erase(std::find(m_held.begin(), m_held.end(), &control));
        control.held = false;
        SendMessageW(control.hwnd, WM_SETREDRAW, TRUE, 0);
    }
}

void HandOver::handOver(HeldControl& control) {
    if (control.settleOwed && m_placer != nullptr) {
        control.settleOwed = false;
        m_placer->settle(control);
    }
    if (control.placeOwed) {
        const RECT& place = control.place;
        SetWindowPos(control.hwnd, nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        control.placeOwed = false;
    }
    // A text the window refuses stays owed: reads keep giving what the program set, and the next
    // showing of the label offers it again.
    if (control.textOwed && SetWindowTextW(control.hwnd, control.text.c_str())) {
        control.textOwed = false;
    }
}

void HandOver::showHeldNow() {
    show();
    if (m_window != nullptr) {
        UpdateWindow(m_window);  // what else waits to be painted, also without the queue
    }
}

void HandOver::show() {
    const double start = milliseconds();
    showNow();
    const double end = milliseconds();
    m_nextShow = nextShowingAt(start, end);
    m_nextLabelShow = nextLabelShowingAt(start, end);
}

void HandOver::showNow() {
    if (m_held.empty() || m_window == nullptr) {
        return;
    }
    // Painting runs no handler, so nothing is held anew while this goes through the list.
    for (HeldControl* control : m_held) {
        showControl(*control);
    }
    m_held.clear();
}

void HandOver::showLabels() {
    if (m_window == nullptr) {
        return;
    }
    const auto label = [](const HeldControl* control) { return control->label; };
    for (HeldControl* control : m_held) {
        if (label(control)) {
            showControl(*control);
        }
    }
    std::erase_if(m_held, label);
}

void HandOver::showControl(HeldControl& control) {
    control.held = false;
    handOver(control);
    SendMessageW(control.hwnd, WM_SETREDRAW, TRUE, 0);
    if (control.label) {
        // A label may have moved, shrunk or (transparent) left its old text behind: the
        // window's background is painted again under its old and its new place.
        RECT both{};
        UnionRect(&both, &control.shownRect, &control.place);
        control.shownRect = control.place;
        RedrawWindow(m_window, &both, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    } else {
        RedrawWindow(control.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

}  // namespace tarvane::win32
