// The Win32 window: controls as direct children (id = kControlIdBase + ControlId) made by the
// style table, twips turned into pixels through the screen's DPI, one message dispatch for both
// loops, and every change of a control followed by one call to the hand-over.
#include "platform/win32/Toolkit.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/Failure.h"
#include "platform/win32/ControlStyles.h"
#include "platform/win32/ListMenu.h"
#include "platform/win32/Wide.h"

namespace tarvane::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"TarvaneMain";
// Without a sizing border the user cannot resize the window. createWindow uses this value both to
// work out the frame and to make the window; the two must agree or the client area comes out the
// wrong size.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

COLORREF colorRef(Rgb rgb) {
    return RGB(rgb.red, rgb.green, rgb.blue);
}

Font createFont(const FontSpec& design, int dpiY) {
    // A point is 1/72 inch, so 8.25 points at 96 DPI give 11 pixels and at 120 DPI 13.75, rounded
    // to 14. The negative sign asks for that character height, without the internal leading a
    // positive height would include.
    const int height = -static_cast<int>(std::lround(design.points * dpiY / 72.0));
    HFONT font = CreateFontW(height, 0, 0, 0, design.weight, FALSE, FALSE, FALSE,
                             static_cast<DWORD>(design.charset), OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             reinterpret_cast<const wchar_t*>(design.face));
    if (font == nullptr) {
        throw Failure(texts::kOutOfMemory);
    }
    return Font(font);
}

bool isLabel(const ControlSpec& design) {
    return design.kind == ControlKind::Label;
}

}  // namespace

Toolkit::Toolkit() {
    // A null window gives the DC of the whole screen. The two values are read once and serve both
    // the layout grid and the fonts, so places and texts scale alike.
    WindowDc screen(nullptr);
    m_dpiX = GetDeviceCaps(screen.get(), LOGPIXELSX);
    m_dpiY = GetDeviceCaps(screen.get(), LOGPIXELSY);
}

// DestroyWindow sends WM_DESTROY and WM_NCDESTROY to handleMessage before it returns, so it must
// run while the members still exist. A window that closed earlier has already set m_window to
// null.
Toolkit::~Toolkit() {
    if (m_window != nullptr) {
        DestroyWindow(m_window);
    }
}

RECT Toolkit::pixelRect(ControlId id) const {
    const layout::PixelRect place = m_layout.pixelPlace(id);
    return RECT{place.x, place.y, place.x + place.width, place.y + place.height};
}

// The order is part of the contract: events, fonts, control table and layout are ready before the
// window exists, because messages reach handleMessage while CreateWindowExW is still running.
// `controls` and `events` are kept by pointer and must outlive the window.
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
    // A class left registered by an earlier window of this process is used again.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throwSystemFailure(GetLastError());
    }

    m_events = &events;
    m_windowFont = createFont(window.font, m_dpiY);
    m_handOver.forget();  // the hand-over keeps pointers into the controls about to be replaced
    m_controls.assign(controls.size(), Control{});
    for (const ControlSpec& design : controls) {
        // Ids are indexes into the table, so they must run from 0 to the count minus one, each
        // used once; at() throws for an id beyond that.
        Control& entry = m_controls.at(static_cast<std::size_t>(design.id));
        entry.design = &design;
        entry.label = isLabel(design);
    }
    m_layout.create(controls,
                    layout::PixelGrid(m_dpiX, m_dpiY, layout::PixelGrid::Sizes::OwnLength),
                    layout::ControlLayout::Captions::TableWidths);

    const layout::PixelGrid& grid = m_layout.grid();
    // AdjustWindowRectEx grows the client rectangle outwards, so left and top turn negative and
    // the outer size is the difference of the edges. A border of 3 pixels around a width of 300
    // gives -3 and 303, thus 306.
    RECT frame{0, 0, grid.x(window.clientWidth), grid.y(window.clientHeight)};
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
    // `this` travels as the creation parameter to windowProc, which sets m_window at WM_NCCREATE,
    // before this call returns.
    m_window = CreateWindowExW(0, kWindowClass, reinterpret_cast<const wchar_t*>(window.caption),
                               kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                               frame.bottom - frame.top, nullptr, nullptr, instance, this);
    if (m_window == nullptr) {
        throwSystemFailure(GetLastError());
    }
    m_handOver.attach(m_window, *this);

    // The Z-order of the children is the tab order: create them in the layout's tab order.
    bool optionCreated = false;
    for (const ControlId id : m_layout.tabOrder()) {
        Control* entry = &m_controls[static_cast<std::size_t>(id)];
        HFONT font = m_windowFont.get();
        if (entry->design->font != nullptr) {
            // WM_SETFONT does not hand over ownership, so the font is kept in m_ownFonts while the
            // control draws with it.
            m_ownFonts.push_back(createFont(*entry->design->font, m_dpiY));
            font = m_ownFonts.back().get();
        }
        // A timer has no child window: its hwnd stays null, which is how control() recognises and
        // refuses it. Its ticks arrive as WM_TIMER with this id.
        if (entry->design->kind == ControlKind::Timer) {
            if (SetTimer(m_window, kControlIdBase + entry->design->id,
                         static_cast<UINT>(entry->design->intervalMs), nullptr) == 0) {
                throwSystemFailure(GetLastError());
            }
            continue;
        }
        const bool option = entry->design->kind == ControlKind::OptionButton;
        entry->font = font;
        // Only the first option button in tab order opens the group; three of them pass true,
        // false, false.
        entry->hwnd = createChild(*entry, font, option && !optionCreated);
        optionCreated = optionCreated || option;
        entry->place = entry->shownRect = pixelRect(id);
        if (entry->label) {
            // A label's text is also kept here, because measure and the hand-over work from this
            // copy and not from the window.
            const Text caption(entry->design->caption);
            entry->text = wide(caption);
        }
    }
    // coverOption passes over an option that has no window yet, so this waits until the loop has
    // made them all.
    m_layout.coverOptions();
}

HWND Toolkit::createChild(Control& entry, HFONT font, bool opensGroup) {
    const ControlSpec& design = *entry.design;
    const ControlStyle style = controlStyle(design.kind, opensGroup);
    const RECT rect = pixelRect(design.id);
    HWND hwnd = CreateWindowExW(
        style.exStyle, style.className, reinterpret_cast<const wchar_t*>(design.caption),
        style.style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, m_window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlIdBase + design.id)),
        GetModuleHandleW(nullptr), nullptr);
    if (hwnd == nullptr) {
        throwSystemFailure(GetLastError());
    }
    // No redraw is asked for, since the main window is not shown yet.
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (design.kind == ControlKind::TextBox) {
        SendMessageW(hwnd, EM_LIMITTEXT, 0, 0);  // 0: as long as the system allows
    }
    return hwnd;
}

void Toolkit::showWindow(ControlId focus) {
    if (m_window == nullptr) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    // Looked up first, so a bad id or a timer throws before anything appears on screen.
    HWND target = control(focus).hwnd;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    // SW_SHOWDEFAULT follows the show state the starting program asked for, such as minimized; it
    // is used only where such a state was given.
    ShowWindow(m_window, (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? SW_SHOWDEFAULT : SW_SHOW);
    UpdateWindow(m_window);
    // Remembered before the focus is set, so WM_ACTIVATE has a control to return to even if the
    // window is not active now.
    m_lastFocus = target;
    SetFocus(target);
}

// By the time DestroyWindow returns, WM_NCDESTROY has cleared m_window: a second call does
// nothing, and control() throws from then on.
void Toolkit::destroyWindow() {
    if (m_window != nullptr) {
        DestroyWindow(m_window);
    }
}

// The gate for ids from outside: without a window, out of range or naming a timer, they throw
// here, so callers may use the hwnd unchecked.
Toolkit::Control& Toolkit::control(ControlId id) {
    if (m_window == nullptr || id < 0 || static_cast<std::size_t>(id) >= m_controls.size()) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    Control& entry = m_controls[static_cast<std::size_t>(id)];
    if (entry.hwnd == nullptr) {
        throw Failure(texts::kInvalidCallOrArgument);  // a timer has no window
    }
    return entry;
}

void Toolkit::hide(ControlId id) {
    Control& entry = control(id);
    entry.hidden = true;
    m_handOver.release(entry);  // WM_SETREDRAW TRUE sets WS_VISIBLE again: hide after it
    ShowWindow(entry.hwnd, SW_HIDE);
}

float Toolkit::left(ControlId id) {
    // Called only for its check. The twips come from the layout and not from the window, so no
    // rounding to pixels shows in them; the setters below work the same way.
    control(id);
    return m_layout.left(id);
}
float Toolkit::width(ControlId id) {
    control(id);
    return m_layout.width(id);
}

void Toolkit::setLeft(ControlId id, float twips) {
    control(id);
    m_layout.setLeft(id, twips);
}

void Toolkit::setWidth(ControlId id, float twips) {
    control(id);
    m_layout.setWidth(id, twips);
}

void Toolkit::alignRight(ControlId label, ControlId edge) {
    control(label);
    control(edge);
    m_layout.alignRight(label, edge);
}

// Only records the place and marks it as owed; no window is moved here.
void Toolkit::settle(HeldControl& label) {
    // Only labels are settled, and each is a Control of this toolkit.
    auto& entry = static_cast<Control&>(label);
    const layout::PixelRect place = m_layout.settle(entry.design->id);
    entry.place = RECT{place.x, place.y, place.x + place.width, place.y + place.height};
    entry.placeOwed = true;
}

// With `earlier` given, the size is that of a text the label no longer holds; otherwise that of
// its current one.
layout::PixelSize Toolkit::measure(ControlId label, const Text* earlier) {
    // Measured as the control will draw it: its own font, its own text.
    const Control& entry = m_controls[static_cast<std::size_t>(label)];
    const SIZE size =
        m_measure.extent(entry.font, earlier != nullptr ? wide(*earlier) : entry.text);
    return {size.cx, size.cy};
}

void Toolkit::moveWidget(ControlId id, const layout::PixelRect& place) {
    // The Z-order of the children is the tab order, so a move must leave it alone.
    SetWindowPos(m_controls[static_cast<std::size_t>(id)].hwnd, nullptr, place.x, place.y,
                 place.width, place.height, SWP_NOZORDER | SWP_NOACTIVATE);
    m_handOver.changed();
}

void Toolkit::labelMoved(ControlId label) {
    // Its Left and Width in twips are true whenever they are read.
    Control& entry = m_controls[static_cast<std::size_t>(label)];
    m_handOver.hold(entry);
    // While the layout owes this label a place, its pixels are not known; settle fills them in
    // later. Otherwise the place is known and handed over at once.
    if (m_layout.owesPlace(label)) {
        m_handOver.placeLater(entry);
    } else {
        m_handOver.setLabelPlace(entry, pixelRect(label));
    }
    m_handOver.changed();
}

void Toolkit::coverOption(ControlId option, std::span<const layout::Cover> covers) {
    HWND hwnd = m_controls[static_cast<std::size_t>(option)].hwnd;
    // Null while createWindow is still making the children, and after the window is gone.
    if (hwnd != nullptr) {
        clipOption(hwnd, m_layout.pixelPlace(option), covers);
    }
}

Text Toolkit::text(ControlId id) {
    Control& entry = control(id);
    if (entry.label) {
        // The hand-over may hold a text the window does not show yet, so a label is not asked for
        // its own.
        const std::wstring held = m_handOver.labelText(entry);
        return textOf(held.data(), held.size());
    }
    // The replace loop reads both replace boxes at every entry: one message into a buffer here
    // reads a usual text; only a longer one is measured and read again.
    wchar_t usual[256];
    const LRESULT copied =
        SendMessageW(entry.hwnd, WM_GETTEXT, std::size(usual), reinterpret_cast<LPARAM>(usual));
    // WM_GETTEXT cuts a long text without saying so. In this buffer 254 units are surely complete,
    // but 255 may be the start of a longer text and are read again below.
    if (copied >= 0 && static_cast<std::size_t>(copied) + 1 < std::size(usual)) {
        return textOf(usual, static_cast<std::size_t>(copied));
    }
    const int length = GetWindowTextLengthW(entry.hwnd);
    if (length <= 0) {
        return Text();
    }
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const int longCopied = GetWindowTextW(entry.hwnd, buffer.data(), length + 1);
    // The measured length can be more than the text really has, so the count copied decides.
    return textOf(buffer.data(), static_cast<std::size_t>(std::max(longCopied, 0)));
}

void Toolkit::setText(ControlId id, TextView text) {
    Control& entry = control(id);
    std::wstring units = wide(text);
    if (entry.label) {
        // As the control keeps it: up to a NUL.
        units.resize(std::min(units.size(), units.find(L'\0')));
        // The clock sets its label every 10 ms, mostly to the text it shows already: that
        // changes nothing on screen, so it costs no measuring and no painting.
        if (m_handOver.labelText(entry) == units) {
            return;
        }
        // Has to come before the change itself, as in the list methods below, with changed() after
        // it.
        m_handOver.hold(entry);
        // The lambda supplies the text from before the change, so this must precede setLabelText;
        // afterwards the layout would get the new text as the old one.
        m_layout.textChanged(id, [&entry] { return textOf(entry.text.data(), entry.text.size()); });
        m_handOver.setLabelText(entry, std::move(units));
        // The size of such a label depends on its text, so its place is worked out later, in
        // settle.
        if (entry.design->autoSize) {
            m_handOver.placeLater(entry);
        }
    } else if (!SetWindowTextW(entry.hwnd, units.c_str())) {
        throw Failure(texts::kOutOfMemory);
    }
    m_handOver.changed();
}

void Toolkit::clearList(ControlId id) {
    Control& entry = control(id);
    m_handOver.hold(entry);
    SendMessageW(entry.hwnd, LB_RESETCONTENT, 0, 0);
    m_handOver.changed();
}

void Toolkit::appendItem(ControlId id, TextView text) {
    Control& entry = control(id);
    const std::wstring units = wide(text);
    m_handOver.hold(entry);
    const LRESULT index =
        SendMessageW(entry.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(units.c_str()));
    if (index == LB_ERR || index == LB_ERRSPACE) {
        throw Failure(texts::kOutOfMemory);
    }
    m_handOver.changed();
}

Int16 Toolkit::itemCount(ControlId id) {
    const LRESULT count = SendMessageW(control(id).hwnd, LB_GETCOUNT, 0, 0);
    if (count == LB_ERR) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    return toInt16(count);
}

Text Toolkit::item(ControlId id, Int16 index) {
    HWND hwnd = control(id).hwnd;
    // An index outside the list, -1 included, is answered with LB_ERR, so no check of its own is
    // needed. The length leaves out the NUL, hence one more unit in the buffer.
    const LRESULT length = SendMessageW(hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) {
        throw Failure(texts::kSubscriptOutOfRange);
    }
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(hwnd, LB_GETTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(buffer.data()));
    if (copied == LB_ERR) {
        throw Failure(texts::kSubscriptOutOfRange);
    }
    return textOf(buffer.data(), static_cast<std::size_t>(copied));
}

void Toolkit::setItem(ControlId id, Int16 index, TextView text) {
    Control& entry = control(id);
    // LB_INSERTSTRING takes the count and -1 as "at the end": neither may add an entry here.
    const LRESULT count = SendMessageW(entry.hwnd, LB_GETCOUNT, 0, 0);
    // Also catches a control that is no list: its count of LB_ERR is -1, and every index from 0 up
    // is beyond that.
    if (index < 0 || index >= count) {
        throw Failure(texts::kSubscriptOutOfRange);
    }
    const std::wstring units = wide(text);
    m_handOver.hold(entry);
    // Read before the insertion and deletion below disturb it.
    const LRESULT selected = SendMessageW(entry.hwnd, LB_GETCURSEL, 0, 0);
    // The new text goes in before the old one leaves, so that a list without memory for it keeps
    // its entry and no later entry moves.
    const LRESULT inserted = SendMessageW(entry.hwnd, LB_INSERTSTRING, static_cast<WPARAM>(index),
                                          reinterpret_cast<LPARAM>(units.c_str()));
    if (inserted == LB_ERR || inserted == LB_ERRSPACE) {
        m_handOver.changed();
        throw Failure(texts::kOutOfMemory);
    }
    // The insertion pushed the old entry down by one: replacing entry 2 puts the new text at 2 and
    // deletes 3.
    if (SendMessageW(entry.hwnd, LB_DELETESTRING, static_cast<WPARAM>(index) + 1, 0) == LB_ERR) {
        // The old entry could not be removed, so the new one is taken out again and the list keeps
        // its length.
        SendMessageW(entry.hwnd, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
        m_handOver.changed();
        throw Failure(texts::kSubscriptOutOfRange);
    }
    // If the replaced entry was the selected one, the selection goes to its new text.
    if (selected == index) {
        SendMessageW(entry.hwnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    m_handOver.changed();
}

void Toolkit::dispatchMessage(MSG& message) {
    if (isWindowsUndoKey(message)) {
        // Taken before the dialog manager and the control see it: a button or the list would
        // have no use for it.
        callHandler([](WindowEvents& events) { events.onUndo(); });
        return;
    }
    // IsDialogMessageW handles Tab, the arrow keys, Enter and Escape. What it accepts is already
    // processed and must not be dispatched again. Once the window is gone, messages are dispatched
    // plainly.
    if (m_window == nullptr || !IsDialogMessageW(m_window, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Handlers can run in here, even while the caller is itself a handler. The window may also be
// destroyed before this returns, after which control() throws.
void Toolkit::processPendingEvents() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // PeekMessageW has taken the quit message off the queue; without posting it again, run
            // would never end.
            PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that ends on it
            break;
        }
        dispatchMessage(message);
    }
    m_handOver.showIfDue();
}

void Toolkit::showHeldNow() {
    m_handOver.showHeldNow();
}

std::intptr_t Toolkit::windowHandle() {
    return reinterpret_cast<std::intptr_t>(m_window);
}

// Returns the exit code from WM_QUIT, which is 0 when WM_DESTROY posted it, or 1 when GetMessageW
// fails.
int Toolkit::run() {
    MSG message;
    BOOL got;
    // GetMessageW has three results: 0 for WM_QUIT, -1 for an error, anything else a message. A
    // plain truth test would dispatch an unfilled message after an error.
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1) {
            return 1;
        }
        dispatchMessage(message);
    }
    return static_cast<int>(message.wParam);
}

// A text box is left out so that it keeps the key for its own undo. Messages for windows outside
// this one are left alone too.
bool Toolkit::isWindowsUndoKey(const MSG& message) const {
    return m_window != nullptr && m_events != nullptr && isUndoKeyPress(message) &&
           (message.hwnd == m_window || IsChild(m_window, message.hwnd)) &&
           !isTextBox(message.hwnd);
}

void Toolkit::openListMenu(HWND list, LPARAM at) {
    MenuItem item;
    try {
        // Asked for at each opening, so the menu shows what is true now.
        item = m_events->listMenuItem();
    } catch (...) {
        return;  // it must not fail; if it does, no menu opens
    }
    // The menu is no handler: opened from an idle window, the clock keeps painting while it is
    // open, and a chosen undo is a handler of its own, run once the menu's loop has ended.
    if (chooseFromListMenu(m_window, list, at, item)) {
        callHandler([](WindowEvents& events) { events.onUndo(); });
    }
}

// Each event handler runs through here, and m_events must be set, which the callers check. The
// scope counts nesting: a handler started from processPendingEvents inside another one ends
// without showing anything, and the outer one's end does it.
template <class Call>
void Toolkit::callHandler(Call&& call) noexcept {
    // The outermost handler's end shows what its changes held back.
    const Nesting::Scope running(m_handOver.handlers());
    try {
        call(*m_events);
    } catch (...) {
        // The window's handlers catch their own failures; nothing may unwind past this frame.
    }
}

LRESULT CALLBACK Toolkit::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // No exception may leave a window procedure: the frames above are the system's.
    try {
        // The first message to carry the creation parameter. Any that come before it find no
        // Toolkit stored and go to DefWindowProcW.
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            auto* self = static_cast<Toolkit*>(create->lpCreateParams);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->m_window = hwnd;
        }
        auto* self = reinterpret_cast<Toolkit*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // False again after WM_NCDESTROY, which clears both the stored pointer and m_window.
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
            // BN_CLICKED is 0, a code that other senders of WM_COMMAND use as well, so the id
            // range and the kind of control are checked before it counts as a click.
            if (HIWORD(wParam) == BN_CLICKED && m_events != nullptr && id >= 0 &&
                static_cast<std::size_t>(id) < m_controls.size()) {
                const ControlKind kind = m_controls[static_cast<std::size_t>(id)].design->kind;
                if (kind == ControlKind::CommandButton || kind == ControlKind::OptionButton) {
                    callHandler([id](WindowEvents& events) { events.onClick(id); });
                }
            }
            // IDOK and IDCANCEL (Enter and Escape through IsDialogMessage) press nothing.
            return 0;
        }
        case WM_TIMER: {
            const int id = static_cast<int>(wParam) - kControlIdBase;
            if (m_events != nullptr && id >= 0 &&
                static_cast<std::size_t>(id) < m_controls.size()) {
                // The system makes WM_TIMER only when nothing else is waiting and merges missed
                // ticks, so a busy stretch gives one call and not one for each interval.
                callHandler([id](WindowEvents& events) { events.onTimer(id); });
            }
            return 0;
        }
        case WM_CONTEXTMENU: {
            // From the list: a right-click on it, or Shift+F10 or the Menu key while it has the
            // focus, which the list box hands to its parent.
            HWND from = reinterpret_cast<HWND>(wParam);
            const bool fromList =
                from != nullptr &&
                std::any_of(m_controls.begin(), m_controls.end(), [from](const Control& entry) {
                    return entry.hwnd == from && entry.design->kind == ControlKind::ListBox;
                });
            if (fromList && m_events != nullptr) {
                openListMenu(from, lParam);
                return 0;
            }
            break;
        }
        case WM_CTLCOLORSTATIC:
            return colourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                                wParam, lParam);
        // On leaving, the focused child is remembered; on return it gets the focus back.
        // DefWindowProcW would then give the focus to the main window itself, hence the return
        // without it.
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
                // Nothing is destroyed here, as DefWindowProcW would do: the handler decides, and
                // the window stays until destroyWindow is called.
                callHandler([](WindowEvents& events) { events.onCloseRequest(); });
            }
            return 0;
        case WM_DESTROY:
            for (const Control& entry : m_controls) {
                // The design is still null for table entries that createWindow did not fill.
                if (entry.design != nullptr && entry.design->kind == ControlKind::Timer) {
                    KillTimer(hwnd, kControlIdBase + entry.design->id);
                }
            }
            // Ends run, whichever way the window was destroyed.
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // This is the last message, and the children are gone already. Clearing their handles
            // makes control() refuse them; the local `hwnd` serves the calls below, since m_window
            // is null from here on.
            m_window = nullptr;
            m_handOver.forget();
            for (Control& entry : m_controls) {
                entry.hwnd = nullptr;
            }
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            return DefWindowProcW(hwnd, message, wParam, lParam);
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The returned brush paints the control's background. Controls without colours of their own get
// the system's default.
LRESULT Toolkit::colourStatic(HDC dc, HWND child, WPARAM wParam, LPARAM lParam) {
    const int id = GetDlgCtrlID(child) - kControlIdBase;
    if (id >= 0 && static_cast<std::size_t>(id) < m_controls.size()) {
        const ControlSpec& design = *m_controls[static_cast<std::size_t>(id)].design;
        if (design.kind == ControlKind::Line) {
            // A line is a static control filled entirely with this brush.
            return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
        }
        if (isLabel(design) && (design.foreColor || design.transparent)) {
            if (design.foreColor) {
                SetTextColor(dc, colorRef(*design.foreColor));
            }
            if (design.transparent) {
                // Neither the text nor the background brush paints behind the letters, so whatever
                // lies under the label shows through.
                SetBkMode(dc, TRANSPARENT);
                return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
            }
            // The colour behind the letters and the brush for the rest must match, or the text
            // would stand in a box. DefWindowProcW is not called here because it would set its own
            // text colour.
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
    }
    return DefWindowProcW(m_window, WM_CTLCOLORSTATIC, wParam, lParam);
}

}  // namespace tarvane::win32
