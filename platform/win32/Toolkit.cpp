// The Win32 window: controls as direct children (id = kControlIdBase + ControlId), twips turned
// into pixels through the screen's DPI, and painting of lists and labels held back while
// handlers run, shown again a few times a second and when the outermost handler returns.
#include "platform/win32/Toolkit.h"

#include <algorithm>
#include <cmath>

#include "base/Failure.h"
#include "platform/win32/Wide.h"

namespace tarvane::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"TarvaneMain";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr float kTwipsPerInch = 1440.0f;
// Held-back painting is shown at most 20 times a second while a handler lets events run, and
// never more than a tenth of the time: painting a long list under Wine costs tens of
// milliseconds, appending to one that does not paint microseconds.
constexpr double kShowIntervalMs = 50;
constexpr double kShowCostFactor = 9;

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

int toPixels(float twips, int dpi) {
    return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / kTwipsPerInch));
}

float toTwips(int pixels, int dpi) {
    return static_cast<float>(pixels) * kTwipsPerInch / dpi;
}

COLORREF colorRef(Rgb rgb) {
    return RGB(rgb.red, rgb.green, rgb.blue);
}

Font createFont(const FontSpec& design, int dpiY) {
    const int height = -static_cast<int>(std::lround(design.points * dpiY / 72.0));
    HFONT font = CreateFontW(height, 0, 0, 0, design.weight, FALSE, FALSE, FALSE,
                             static_cast<DWORD>(design.charset), OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             reinterpret_cast<const wchar_t*>(design.face));
    if (font == nullptr) {
        throw Failure(kOutOfMemory);
    }
    return Font(font);
}

// Owns a device context of a window got by GetDC.
class WindowDc {
  public:
    explicit WindowDc(HWND hwnd) : m_hwnd(hwnd), m_dc(GetDC(hwnd)) {
        if (m_dc == nullptr) {
            throw Failure(kOutOfMemory);
        }
    }
    ~WindowDc() { ReleaseDC(m_hwnd, m_dc); }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return m_dc; }

  private:
    HWND m_hwnd;
    HDC m_dc;
};

// Selects a GDI object into a device context for one scope.
class Selection {
  public:
    Selection(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(SelectObject(dc, object)) {}
    ~Selection() { SelectObject(m_dc, m_old); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

  private:
    HDC m_dc;
    HGDIOBJ m_old;
};

bool isLabel(const ControlSpec& design) {
    return design.kind == ControlKind::Label;
}

}  // namespace

Toolkit::Toolkit() {
    WindowDc screen(nullptr);
    m_dpiX = GetDeviceCaps(screen.get(), LOGPIXELSX);
    m_dpiY = GetDeviceCaps(screen.get(), LOGPIXELSY);
}

Toolkit::~Toolkit() {
    if (m_window != nullptr) {
        DestroyWindow(m_window);
    }
}

int Toolkit::pixelsX(float twips) const {
    return toPixels(twips, m_dpiX);
}
int Toolkit::pixelsY(float twips) const {
    return toPixels(twips, m_dpiY);
}

RECT Toolkit::pixelRect(const Control& control) const {
    if (control.design->kind == ControlKind::Line) {
        // A line runs through its place, its thickness centred on it.
        const int x0 = pixelsX(control.left), y0 = pixelsY(control.top);
        const int x1 = pixelsX(control.left + control.width);
        const int y1 = pixelsY(control.top + control.height);
        const int half = control.design->thicknessPx / 2;
        return RECT{std::min(x0, x1) - (y0 == y1 ? 0 : half), std::min(y0, y1) - half,
                    std::max(x0, x1) + (y0 == y1 ? 0 : control.design->thicknessPx - half),
                    std::max(y0, y1) + control.design->thicknessPx - half};
    }
    const int x = pixelsX(control.left), y = pixelsY(control.top);
    return RECT{x, y, x + pixelsX(control.width), y + pixelsY(control.height)};
}

void Toolkit::createWindow(const WindowSpec& window, std::span<const ControlSpec> controls,
                           WindowEvents& events) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Toolkit::windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throwSystemFailure(GetLastError());
    }

    m_events = &events;
    m_windowFont = createFont(window.font, m_dpiY);
    m_controls.assign(controls.size(), Control{});
    for (const ControlSpec& design : controls) {
        Control& entry = m_controls.at(static_cast<std::size_t>(design.id));
        entry.design = &design;
        entry.left = design.left, entry.top = design.top;
        entry.width = design.width, entry.height = design.height;
    }

    RECT frame{0, 0, pixelsX(window.clientWidth), pixelsY(window.clientHeight)};
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
    m_window = CreateWindowExW(0, kWindowClass, reinterpret_cast<const wchar_t*>(window.caption),
                               kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                               frame.bottom - frame.top, nullptr, nullptr, instance, this);
    if (m_window == nullptr) {
        throwSystemFailure(GetLastError());
    }

    // The Z-order of the children is the tab order: create them by tab index, the controls
    // without a place in it last.
    std::vector<Control*> order;
    for (Control& entry : m_controls) {
        order.push_back(&entry);
    }
    std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
        const unsigned ta = static_cast<unsigned>(a->design->tabIndex);
        const unsigned tb = static_cast<unsigned>(b->design->tabIndex);
        return ta < tb;
    });
    for (Control* entry : order) {
        HFONT font = m_windowFont.get();
        if (entry->design->font != nullptr) {
            m_ownFonts.push_back(createFont(*entry->design->font, m_dpiY));
            font = m_ownFonts.back().get();
        }
        if (entry->design->kind == ControlKind::Timer) {
            if (SetTimer(m_window, kControlIdBase + entry->design->id,
                         static_cast<UINT>(entry->design->intervalMs), nullptr) == 0) {
                throwSystemFailure(GetLastError());
            }
            continue;
        }
        entry->hwnd = createChild(*entry, font);
        entry->shownRect = pixelRect(*entry);
        if (isLabel(*entry->design)) {
            const Text caption(entry->design->caption);
            entry->labelText = wide(caption);
        }
    }
    clipOptionsUnderTextBoxes();
}

void Toolkit::clipOptionsUnderTextBoxes() {
    // An option button's rectangle reaches under a text box beside it. Where they overlap, the
    // text box stays whole and takes the clicks: the option button's window leaves that part out.
    for (const Control& option : m_controls) {
        if (option.hwnd == nullptr || option.design->kind != ControlKind::OptionButton) {
            continue;
        }
        const RECT own = pixelRect(option);
        HRGN region = CreateRectRgn(0, 0, own.right - own.left, own.bottom - own.top);
        bool clipped = false;
        for (const Control& box : m_controls) {
            RECT overlap;
            const RECT boxRect = pixelRect(box);
            if (box.hwnd != nullptr && box.design->kind == ControlKind::TextBox &&
                IntersectRect(&overlap, &own, &boxRect)) {
                HRGN cut = CreateRectRgn(overlap.left - own.left, overlap.top - own.top,
                                         overlap.right - own.left, overlap.bottom - own.top);
                CombineRgn(region, region, cut, RGN_DIFF);
                DeleteObject(cut);
                clipped = true;
            }
        }
        if (!clipped || SetWindowRgn(option.hwnd, region, FALSE) == 0) {
            DeleteObject(region);  // once set, the region belongs to the window
        }
    }
}

HWND Toolkit::createChild(Control& entry, HFONT font) {
    const ControlSpec& design = *entry.design;
    const wchar_t* className = L"STATIC";
    // Siblings clip each other so that where two overlap, the one first in the tab order is
    // painted on top, always the same way.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    switch (design.kind) {
        case ControlKind::Label:
            style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
            break;
        case ControlKind::TextBox:
            className = L"EDIT";
            style |= WS_TABSTOP | WS_GROUP | ES_LEFT | ES_AUTOHSCROLL;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case ControlKind::CommandButton:
            className = L"BUTTON";
            style |= WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON;
            break;
        case ControlKind::OptionButton:
            // The option buttons form one group: the first of them opens it, and the control
            // after the last (which is not an option button) closes it with its own WS_GROUP.
            className = L"BUTTON";
            style |= WS_TABSTOP | BS_AUTORADIOBUTTON;
            break;
        case ControlKind::ListBox:
            className = L"LISTBOX";
            style |= WS_TABSTOP | WS_GROUP | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS |
                     LBS_NOINTEGRALHEIGHT;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case ControlKind::Line:
            // An empty static filled with black in WM_CTLCOLORSTATIC: SS_BLACKRECT would take
            // the frame colour, which is grey in some colour schemes.
            style |= SS_LEFT | SS_NOPREFIX;
            break;
        case ControlKind::Timer:
            break;
    }
    if (design.kind == ControlKind::OptionButton) {
        // Open the group at the first option button in the Z-order.
        bool first = true;
        for (const Control& other : m_controls) {
            if (other.hwnd != nullptr && other.design->kind == ControlKind::OptionButton) {
                first = false;
            }
        }
        if (first) {
            style |= WS_GROUP;
        }
    }
    const RECT rect = pixelRect(entry);
    HWND hwnd = CreateWindowExW(
        exStyle, className, reinterpret_cast<const wchar_t*>(design.caption), style, rect.left,
        rect.top, rect.right - rect.left, rect.bottom - rect.top, m_window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlIdBase + design.id)),
        GetModuleHandleW(nullptr), nullptr);
    if (hwnd == nullptr) {
        throwSystemFailure(GetLastError());
    }
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (design.kind == ControlKind::TextBox) {
        SendMessageW(hwnd, EM_LIMITTEXT, 0, 0);  // 0: as long as the system allows
    }
    return hwnd;
}

void Toolkit::showWindow(ControlId focus) {
    if (m_window == nullptr) {
        throw Failure(kInvalidCallOrArgument);
    }
    HWND target = control(focus).hwnd;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    ShowWindow(m_window, (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? SW_SHOWDEFAULT : SW_SHOW);
    UpdateWindow(m_window);
    m_lastFocus = target;
    SetFocus(target);
}

void Toolkit::destroyWindow() {
    if (m_window != nullptr) {
        DestroyWindow(m_window);
    }
}

Toolkit::Control& Toolkit::control(ControlId id) {
    if (m_window == nullptr || id < 0 || static_cast<std::size_t>(id) >= m_controls.size()) {
        throw Failure(kInvalidCallOrArgument);
    }
    Control& entry = m_controls[static_cast<std::size_t>(id)];
    if (entry.hwnd == nullptr) {
        throw Failure(kInvalidCallOrArgument);  // a timer has no window
    }
    return entry;
}

void Toolkit::hide(ControlId id) {
    Control& entry = control(id);
    entry.hidden = true;
    if (entry.redrawOff) {
        SendMessageW(entry.hwnd, WM_SETREDRAW, TRUE, 0);  // sets WS_VISIBLE again: hide after
        entry.redrawOff = false;
    }
    ShowWindow(entry.hwnd, SW_HIDE);
}

float Toolkit::left(ControlId id) {
    return control(id).left;
}
float Toolkit::width(ControlId id) {
    return control(id).width;
}

void Toolkit::setLeft(ControlId id, float twips) {
    Control& entry = control(id);
    entry.left = twips;
    place(entry);
}

void Toolkit::setWidth(ControlId id, float twips) {
    Control& entry = control(id);
    entry.width = twips;
    place(entry);
}

void Toolkit::place(Control& entry) {
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (isLabel(*entry.design)) {
        holdPainting(entry);
        if (entry.redrawOff) {
            // A held label moves once, when it is shown again: under Wine each SetWindowPos is
            // a round trip to the server, and the status line moves at every progress text.
            // Its Left and Width in twips are true at once.
            entry.placeOwed = true;
        } else {
            moveTo(entry, flags | SWP_NOREDRAW);
        }
    } else {
        moveTo(entry, flags);
    }
    if (m_dispatchDepth == 0) {
        showDirty();
    }
}

void Toolkit::moveTo(Control& entry, UINT flags) {
    const RECT rect = pixelRect(entry);
    SetWindowPos(entry.hwnd, nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, flags);
    entry.placeOwed = false;
}

Text Toolkit::text(ControlId id) {
    HWND hwnd = control(id).hwnd;
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) {
        return Text();
    }
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(hwnd, buffer.data(), length + 1);
    return textOf(buffer.data(), static_cast<std::size_t>(std::max(copied, 0)));
}

void Toolkit::setText(ControlId id, TextView text) {
    Control& entry = control(id);
    const std::wstring units = wide(text);
    if (isLabel(*entry.design)) {
        // The clock sets its label every 10 ms, mostly to the text it shows already: that
        // changes nothing on screen, so it costs no measuring and no painting.
        // Compared with what the control holds, which is the truth even when something outside
        // the program has set it.
        const std::wstring kept = units.substr(0, units.find(L'\0'));
        if (wide(this->text(id)) == kept) {
            return;
        }
        holdPainting(entry);
        if (!SetWindowTextW(entry.hwnd, units.c_str())) {
            throw Failure(kOutOfMemory);
        }
        entry.labelText = kept;
    } else if (!SetWindowTextW(entry.hwnd, units.c_str())) {
        throw Failure(kOutOfMemory);
    }
    if (isLabel(*entry.design) && entry.design->autoSize) {
        fitToText(entry);
    }
    if (m_dispatchDepth == 0) {
        showDirty();
    }
}

void Toolkit::fitToText(Control& entry) {
    // Measured as the control will draw it: its own font, its own text (up to a NUL, as the
    // control keeps it).
    HDC dc = m_measure.get();
    if (dc == nullptr) {
        throw Failure(kOutOfMemory);
    }
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(entry.hwnd, WM_GETFONT, 0, 0));
    Selection selected(
        dc, font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, entry.labelText.c_str(), static_cast<int>(entry.labelText.size()),
                          &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    entry.width = toTwips(size.cx, m_dpiX);
    entry.height = toTwips(std::max<int>(size.cy, metrics.tmHeight), m_dpiY);
    place(entry);
}

void Toolkit::clearList(ControlId id) {
    Control& entry = control(id);
    holdPainting(entry);
    SendMessageW(entry.hwnd, LB_RESETCONTENT, 0, 0);
    if (m_dispatchDepth == 0) {
        showDirty();
    }
}

void Toolkit::appendItem(ControlId id, TextView text) {
    Control& entry = control(id);
    const std::wstring units = wide(text);
    holdPainting(entry);
    const LRESULT index =
        SendMessageW(entry.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(units.c_str()));
    if (index == LB_ERR || index == LB_ERRSPACE) {
        throw Failure(kOutOfMemory);
    }
    if (m_dispatchDepth == 0) {
        showDirty();
    }
}

Int16 Toolkit::itemCount(ControlId id) {
    const LRESULT count = SendMessageW(control(id).hwnd, LB_GETCOUNT, 0, 0);
    if (count == LB_ERR) {
        throw Failure(kInvalidCallOrArgument);
    }
    return toInt16(count);
}

Text Toolkit::item(ControlId id, Int16 index) {
    HWND hwnd = control(id).hwnd;
    const LRESULT length = SendMessageW(hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) {
        throw Failure(kSubscriptOutOfRange);
    }
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(hwnd, LB_GETTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(buffer.data()));
    if (copied == LB_ERR) {
        throw Failure(kSubscriptOutOfRange);
    }
    return textOf(buffer.data(), static_cast<std::size_t>(copied));
}

void Toolkit::setItem(ControlId id, Int16 index, TextView text) {
    Control& entry = control(id);
    const std::wstring units = wide(text);
    holdPainting(entry);
    const LRESULT selected = SendMessageW(entry.hwnd, LB_GETCURSEL, 0, 0);
    if (SendMessageW(entry.hwnd, LB_DELETESTRING, static_cast<WPARAM>(index), 0) == LB_ERR) {
        throw Failure(kSubscriptOutOfRange);
    }
    const LRESULT inserted = SendMessageW(entry.hwnd, LB_INSERTSTRING, static_cast<WPARAM>(index),
                                          reinterpret_cast<LPARAM>(units.c_str()));
    if (inserted == LB_ERR || inserted == LB_ERRSPACE) {
        throw Failure(kOutOfMemory);
    }
    if (selected == index) {
        SendMessageW(entry.hwnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    if (m_dispatchDepth == 0) {
        showDirty();
    }
}

void Toolkit::holdPainting(Control& entry) {
    if (entry.redrawOff || entry.hidden) {
        return;
    }
    SendMessageW(entry.hwnd, WM_SETREDRAW, FALSE, 0);
    entry.redrawOff = true;
    m_anyDirty = true;
}

void Toolkit::showDirty() {
    const double start = milliseconds();
    showDirtyNow();
    const double end = milliseconds();
    m_nextShow = end + std::max(kShowIntervalMs, kShowCostFactor * (end - start));
}

void Toolkit::showDirtyNow() {
    if (!m_anyDirty || m_window == nullptr) {
        return;
    }
    m_anyDirty = false;
    for (Control& entry : m_controls) {
        if (!entry.redrawOff) {
            continue;
        }
        entry.redrawOff = false;
        if (entry.placeOwed) {
            moveTo(entry, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
        SendMessageW(entry.hwnd, WM_SETREDRAW, TRUE, 0);
        if (isLabel(*entry.design)) {
            // A label may have moved, shrunk or (transparent) left its old text behind: the
            // window's background is painted again under its old and its new place.
            const RECT now = pixelRect(entry);
            RECT both{};
            UnionRect(&both, &entry.shownRect, &now);
            entry.shownRect = now;
            RedrawWindow(m_window, &both, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        } else {
            RedrawWindow(entry.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
    }
}

void Toolkit::showDirtyIfDue() {
    if (m_anyDirty && milliseconds() >= m_nextShow) {
        showDirty();
    }
}

void Toolkit::pumpOnce() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that ends on it
            return;
        }
        if (m_window == nullptr || !IsDialogMessageW(m_window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void Toolkit::processPendingEvents() {
    pumpOnce();
    showDirtyIfDue();
}

std::intptr_t Toolkit::windowHandle() {
    return reinterpret_cast<std::intptr_t>(m_window);
}

int Toolkit::run() {
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1) {
            return 1;
        }
        if (m_window == nullptr || !IsDialogMessageW(m_window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

template <class Call>
void Toolkit::dispatch(Call&& call) noexcept {
    ++m_dispatchDepth;
    try {
        call(*m_events);
    } catch (...) {
        // The window's handlers catch their own failures; nothing may unwind past this frame.
    }
    --m_dispatchDepth;
    if (m_dispatchDepth == 0) {
        try {
            showDirty();
        } catch (...) {
        }
    }
}

LRESULT CALLBACK Toolkit::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // No exception may leave a window procedure: the frames above are the system's.
    try {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            auto* self = static_cast<Toolkit*>(create->lpCreateParams);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->m_window = hwnd;
        }
        auto* self = reinterpret_cast<Toolkit*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self != nullptr && self->m_window == hwnd) {
            return self->handleMessage(message, wParam, lParam);
        }
    } catch (...) {
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT Toolkit::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = m_window;
    switch (message) {
        case WM_COMMAND: {
            const int id = static_cast<int>(LOWORD(wParam)) - kControlIdBase;
            if (HIWORD(wParam) == BN_CLICKED && m_events != nullptr && id >= 0 &&
                static_cast<std::size_t>(id) < m_controls.size()) {
                const ControlKind kind = m_controls[static_cast<std::size_t>(id)].design->kind;
                if (kind == ControlKind::CommandButton || kind == ControlKind::OptionButton) {
                    dispatch([id](WindowEvents& events) { events.onClick(id); });
                }
            }
            // IDOK and IDCANCEL (Enter and Escape through IsDialogMessage) press nothing.
            return 0;
        }
        case WM_TIMER: {
            const int id = static_cast<int>(wParam) - kControlIdBase;
            if (m_events != nullptr && id >= 0 &&
                static_cast<std::size_t>(id) < m_controls.size()) {
                dispatch([id](WindowEvents& events) { events.onTimer(id); });
            }
            return 0;
        }
        case WM_CTLCOLORSTATIC:
            return colourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                                wParam, lParam);
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(hwnd, focus)) {
                    m_lastFocus = focus;
                }
            } else if (m_lastFocus != nullptr && IsWindow(m_lastFocus)) {
                SetFocus(m_lastFocus);
                return 0;
            }
            break;
        case WM_CLOSE:
            if (m_events != nullptr) {
                dispatch([](WindowEvents& events) { events.onCloseRequest(); });
            }
            return 0;
        case WM_DESTROY:
            for (const Control& entry : m_controls) {
                if (entry.design != nullptr && entry.design->kind == ControlKind::Timer) {
                    KillTimer(hwnd, kControlIdBase + entry.design->id);
                }
            }
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            m_window = nullptr;
            for (Control& entry : m_controls) {
                entry.hwnd = nullptr;
                entry.redrawOff = false;
            }
            m_anyDirty = false;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            return DefWindowProcW(hwnd, message, wParam, lParam);
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT Toolkit::colourStatic(HDC dc, HWND child, WPARAM wParam, LPARAM lParam) {
    const int id = GetDlgCtrlID(child) - kControlIdBase;
    if (id >= 0 && static_cast<std::size_t>(id) < m_controls.size()) {
        const ControlSpec& design = *m_controls[static_cast<std::size_t>(id)].design;
        if (design.kind == ControlKind::Line) {
            return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
        }
        if (isLabel(design) && (design.foreColor || design.transparent)) {
            if (design.foreColor) {
                SetTextColor(dc, colorRef(*design.foreColor));
            }
            if (design.transparent) {
                SetBkMode(dc, TRANSPARENT);
                return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
            }
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
    }
    return DefWindowProcW(m_window, WM_CTLCOLORSTATIC, wParam, lParam);
}

}  // namespace tarvane::win32
