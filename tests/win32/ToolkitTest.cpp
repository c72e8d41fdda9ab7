// The Win32 window toolkit under Wine, over a small control table of its own in a real window:
// the controls the style table makes, texts, the list and its writes in place (also when the list
// has no memory left), labels that size themselves, the events, and the hand-over of what
// handlers hold back.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "platform/win32/HandOver.h"
#include "platform/win32/Toolkit.h"

namespace tarvane {
namespace {

using win32::kControlIdBase;

enum TestControl : ControlId {
    Caption,
    Status,
    Name,
    List,
    Start,
    OptionA,
    OptionB,
    Tick,
    kTestControls
};

constexpr FontSpec kListFont{u"微软雅黑", 14.25f, 134, 400};
constexpr WindowSpec kWindow{u"Toolkit test", 6000, 4500, {u"微软雅黑", 15.75f, 134, 400}};
using K = ControlKind;

// clang-format off
constexpr std::array<ControlSpec, kTestControls> kTable{{
    // id      name       kind               caption      Left  Top   Width Height Tab autoSize transparent colour font
    {Caption, "Caption", K::Label,         u"固定宽度",   120,  120, 1500,  420, 5},
    {Status,  "Status",  K::Label,         u"准备就绪",  3000,  120, 1260,  420, 6, true, true, Rgb{0, 0, 255}},
    {Name,    "Name",    K::TextBox,       u"",          120,  720, 3000,  510, 0},
    {List,    "List",    K::ListBox,       u"",          120, 1440, 5000, 1800, 1, false, false, std::nullopt, &kListFont},
    {Start,   "Start",   K::CommandButton, u"开始",       120, 3600, 1455,  495, 2},
    // Its top left corner, 510 x 230 twips, lies under the right end of Name.
    {OptionA, "OptionA", K::OptionButton,  u"甲",        2610, 1000, 1815,  420, 3},
    {OptionB, "OptionB", K::OptionButton,  u"乙",        3000, 3600, 1815,  420, 4},
    {Tick,    "Tick",    K::Timer,         u"",             0,    0,    0,    0, -1, false, false, std::nullopt, nullptr, 10},
}};
// clang-format on

std::wstring wide(TextView text) {
    return std::wstring(text.begin(), text.end());
}

std::array<LONG, 4> corners(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

class Events final : public WindowEvents {
  public:
    void onClick(ControlId id) override {
        clicks.push_back(id);
        if (body) {
            body(id);
        }
    }
    void onTimer(ControlId id) override {
        if (id == Tick) {
            ++ticks;
        }
    }
    void onCloseRequest() override { ++closeRequests; }
    MenuItem listMenuItem() override { return {}; }
    void onUndo() override { ++undos; }

    std::function<void(ControlId)> body;  // what a click runs besides being counted
    std::vector<ControlId> clicks;
    int ticks = 0;
    int closeRequests = 0;
    int undos = 0;
};

class ToolkitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window of an earlier test posted its WM_QUIT when it was destroyed.
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        m_toolkit.createWindow(kWindow, kTable, m_events);
        m_window = reinterpret_cast<HWND>(m_toolkit.windowHandle());
        ASSERT_NE(m_window, nullptr);
        HDC screen = GetDC(nullptr);
        m_dpiX = GetDeviceCaps(screen, LOGPIXELSX);
        m_dpiY = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }

    // Only the tests that need the window on the screen show it: under Xvfb, without a window
    // manager, Wine waits two seconds for one when a shown window is destroyed.
    void show() { m_toolkit.showWindow(Name); }

    HWND hwnd(ControlId id) const { return GetDlgItem(m_window, kControlIdBase + id); }
    int pixelsX(float twips) const {
        return static_cast<int>(std::lround(static_cast<double>(twips) * m_dpiX / 1440.0));
    }
    int pixelsY(float twips) const {
        return static_cast<int>(std::lround(static_cast<double>(twips) * m_dpiY / 1440.0));
    }
    RECT pixelRect(float left, float top, float width, float height) const {
        const int x = pixelsX(left), y = pixelsY(top);
        return RECT{x, y, x + pixelsX(width), y + pixelsY(height)};
    }
    // Where the control's window is, in the main window's client area.
    RECT shownPlace(ControlId id) const {
        RECT rect{};
        GetWindowRect(hwnd(id), &rect);
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // What the control's window holds: what the screen shows and another process reads.
    std::wstring shownText(ControlId id) const {
        wchar_t buffer[512] = {};
        const int length = GetWindowTextW(hwnd(id), buffer, 512);
        return std::wstring(buffer, static_cast<std::size_t>(std::max(length, 0)));
    }
    // The list's entries as the list box itself holds them.
    std::vector<std::wstring> listEntries() const {
        std::vector<std::wstring> entries;
        const LRESULT count = SendMessageW(hwnd(List), LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring entry(
                static_cast<std::size_t>(SendMessageW(hwnd(List), LB_GETTEXTLEN, i, 0)) + 1, L'\0');
            entry.resize(static_cast<std::size_t>(
                SendMessageW(hwnd(List), LB_GETTEXT, i, reinterpret_cast<LPARAM>(entry.data()))));
            entries.push_back(entry);
        }
        return entries;
    }
    LRESULT selection() const { return SendMessageW(hwnd(List), LB_GETCURSEL, 0, 0); }
    void fillList(std::initializer_list<const char16_t*> entries) {
        m_toolkit.clearList(List);
        for (const char16_t* entry : entries) {
            m_toolkit.appendItem(List, entry);
        }
    }
    void click(ControlId id) {
        SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(kControlIdBase + id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd(id)));
    }
    // Runs `body` inside the click handler of Start, as a real click runs a handler; the clicks
    // of other controls keep what they ran.
    void insideHandler(const std::function<void()>& body) {
        bool finished = false;
        const std::function<void(ControlId)> others = m_events.body;
        m_events.body = [&](ControlId id) {
            if (id == Start) {
                body();
                finished = true;
            } else if (others) {
                others(id);
            }
        };
        click(Start);
        m_events.body = others;
        EXPECT_TRUE(finished) << "the handler's body threw";
    }

    Events m_events;
    win32::Toolkit m_toolkit;
    HWND m_window = nullptr;
    int m_dpiX = 96, m_dpiY = 96;
};

TEST_F(ToolkitTest, CreatesEachControlOfTheTableInItsPlaceWithItsCaption) {
    show();
    EXPECT_EQ(GetFocus(), hwnd(Name));
    const struct {
        ControlId id;
        const wchar_t* className;
    } cases[] = {{Caption, L"Static"}, {Status, L"Static"}, {Name, L"Edit"},
                 {List, L"ListBox"},   {Start, L"Button"},  {OptionA, L"Button"},
                 {OptionB, L"Button"}};
    for (const auto& c : cases) {
        const ControlSpec& design = kTable[static_cast<std::size_t>(c.id)];
        SCOPED_TRACE(design.name);
        ASSERT_NE(hwnd(c.id), nullptr);
        wchar_t className[64] = {};
        GetClassNameW(hwnd(c.id), className, 64);
        EXPECT_EQ(lstrcmpiW(className, c.className), 0) << "class " << className;
        EXPECT_TRUE(IsWindowVisible(hwnd(c.id)));
        EXPECT_EQ(corners(shownPlace(c.id)),
                  corners(pixelRect(design.left, design.top, design.width, design.height)));
        EXPECT_EQ(shownText(c.id), wide(design.caption));
        EXPECT_EQ(m_toolkit.left(c.id), design.left);
        EXPECT_EQ(m_toolkit.width(c.id), design.width);
    }
    RECT client{};
    GetClientRect(m_window, &client);
    EXPECT_EQ(client.right, pixelsX(kWindow.clientWidth));
    EXPECT_EQ(client.bottom, pixelsY(kWindow.clientHeight));

    // The Z-order of the children is the tab order, the labels after the controls they follow.
    std::vector<int> order;
    for (HWND child = GetWindow(m_window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        order.push_back(GetDlgCtrlID(child) - kControlIdBase);
    }
    EXPECT_EQ(order, (std::vector<int>{Name, List, Start, OptionA, OptionB, Caption, Status}));

    // A timer has no window to act on.
    EXPECT_EQ(hwnd(Tick), nullptr);
    EXPECT_THROW(m_toolkit.text(Tick), Failure);
    EXPECT_THROW(m_toolkit.setLeft(Tick, 0), Failure);
    EXPECT_THROW(m_toolkit.text(kTestControls), Failure);
}

TEST_F(ToolkitTest, OptionButtonsFormOneGroupAndLeaveOutTheTextBoxUnderThem) {
    const auto style = [&](ControlId id) { return GetWindowLongW(hwnd(id), GWL_STYLE); };
    EXPECT_TRUE(style(OptionA) & WS_GROUP) << "the first option button opens the group";
    EXPECT_FALSE(style(OptionB) & WS_GROUP);
    for (ControlId id : {OptionA, OptionB}) {
        EXPECT_EQ(style(id) & BS_TYPEMASK, BS_AUTORADIOBUTTON);
    }
    for (ControlId id : {Name, List, Start, OptionA, OptionB}) {
        EXPECT_TRUE(style(id) & WS_TABSTOP) << kTable[static_cast<std::size_t>(id)].name;
    }
    for (ControlId id : {Caption, Status}) {
        EXPECT_FALSE(style(id) & WS_TABSTOP) << "a label never takes the focus";
    }

    // Selecting one option clears the other.
    SendMessageW(hwnd(OptionA), BM_CLICK, 0, 0);
    SendMessageW(hwnd(OptionB), BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(hwnd(OptionA), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(hwnd(OptionB), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(m_events.clicks, (std::vector<ControlId>{OptionA, OptionB}));

    // OptionA's window leaves out the part under Name, and only that part.
    const ControlSpec& a = kTable[OptionA];
    const ControlSpec& name = kTable[Name];
    const RECT own = pixelRect(a.left, a.top, a.width, a.height);
    const RECT box = pixelRect(name.left, name.top, name.width, name.height);
    RECT overlap{};
    ASSERT_TRUE(IntersectRect(&overlap, &own, &box)) << "the table no longer overlaps them";
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(hwnd(OptionA), region), ERROR) << "OptionA has no region";
    const auto inRegion = [&](int x, int y) {
        return PtInRegion(region, x - own.left, y - own.top);
    };
    EXPECT_FALSE(inRegion(overlap.left, overlap.top));
    EXPECT_FALSE(inRegion(overlap.right - 1, overlap.bottom - 1));
    EXPECT_TRUE(inRegion(overlap.right, overlap.top));
    EXPECT_TRUE(inRegion(overlap.left, overlap.bottom));
    EXPECT_TRUE(inRegion(own.right - 1, own.bottom - 1));
    EXPECT_EQ(GetWindowRgn(hwnd(OptionB), region), ERROR) << "OptionB overlaps nothing";
    DeleteObject(region);
}

TEST_F(ToolkitTest, TextsAreSetAndReadBackAsTheControlKeepsThem) {
    const struct {
        ControlId id;
        Text text;
        Text kept;  // up to a NUL
    } cases[] = {
        {Name, u"C:\\照片\\", u"C:\\照片\\"},
        {Name, Text(u"ab\0cd", 5), u"ab"},
        {Name, u"", u""},
        {Caption, u"新的标题", u"新的标题"},
        {Status, u"请稍后...(1/3)", u"请稍后...(1/3)"},
        {Status, Text(u"完成\0多余", 5), u"完成"},
        {Status, u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(wide(c.text)));
        m_toolkit.setText(c.id, c.text);
        EXPECT_EQ(m_toolkit.text(c.id), c.kept);
        // Outside every handler a change is shown at once.
        EXPECT_EQ(shownText(c.id), wide(c.kept));
    }

    // A label set from outside the program reads as it is, and setting the program's earlier text
    // again is not taken for "no change".
    m_toolkit.setText(Status, u"甲");
    SetWindowTextW(hwnd(Status), L"乙");
    EXPECT_EQ(m_toolkit.text(Status), u"乙");
    m_toolkit.setText(Status, u"甲");
    EXPECT_EQ(shownText(Status), L"甲");
}

TEST_F(ToolkitTest, ALabelThatSizesItselfTakesTheWidthOfEachNewText) {
    const auto drawnWidth = [&](const wchar_t* text) {
        HDC dc = GetDC(hwnd(Status));
        HGDIOBJ old = SelectObject(
            dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd(Status), WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
        SelectObject(dc, old);
        ReleaseDC(hwnd(Status), dc);
        return static_cast<float>(size.cx) * 1440.0f / m_dpiX;
    };
    m_toolkit.setText(Status, u"短");
    const float narrow = m_toolkit.width(Status);
    EXPECT_FLOAT_EQ(narrow, drawnWidth(L"短"));
    m_toolkit.setText(Status, u"一段长得多的状态文字");
    const float wide = m_toolkit.width(Status);
    EXPECT_FLOAT_EQ(wide, drawnWidth(L"一段长得多的状态文字"));
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(m_toolkit.left(Status), kTable[Status].left) << "sizing moves no label";
    const RECT shown = shownPlace(Status);
    EXPECT_EQ(shown.left, pixelsX(kTable[Status].left));
    EXPECT_EQ(shown.right - shown.left, pixelsX(wide));
    m_toolkit.setText(Status, u"");
    EXPECT_EQ(m_toolkit.width(Status), 0.0f);

    // A label that does not size itself keeps its width.
    m_toolkit.setText(Caption, u"一段长得多的标题文字");
    EXPECT_EQ(m_toolkit.width(Caption), kTable[Caption].width);

    // Outside every handler a new place is shown at once.
    m_toolkit.setLeft(Status, 500);
    EXPECT_EQ(shownPlace(Status).left, pixelsX(500));
    m_toolkit.setWidth(Name, 4000);
    EXPECT_EQ(shownPlace(Name).right, pixelsX(kTable[Name].left) + pixelsX(4000));
}

TEST_F(ToolkitTest, TheListAppendsCountsReadsAndClears) {
    EXPECT_EQ(m_toolkit.itemCount(List), 0);
    fillList({u"C:\\a\\甲.txt", u"C:\\a\\乙.txt", u"C:\\a\\丙.txt"});
    EXPECT_EQ(m_toolkit.itemCount(List), 3);
    EXPECT_EQ(m_toolkit.item(List, 1), u"C:\\a\\乙.txt");
    EXPECT_EQ(listEntries(),
              (std::vector<std::wstring>{L"C:\\a\\甲.txt", L"C:\\a\\乙.txt", L"C:\\a\\丙.txt"}))
        << "appended in order, never sorted";
    for (Int16 outside : {Int16{-1}, Int16{3}}) {
        try {
            m_toolkit.item(List, outside);
            ADD_FAILURE() << "read entry " << outside;
        } catch (const Failure& f) {
            EXPECT_EQ(f.description(), texts::kSubscriptOutOfRange);
        }
    }
    m_toolkit.clearList(List);
    EXPECT_EQ(m_toolkit.itemCount(List), 0);
    m_toolkit.appendItem(List, u"");
    EXPECT_EQ(m_toolkit.itemCount(List), 1);
    EXPECT_EQ(m_toolkit.item(List, 0), u"");
}

TEST_F(ToolkitTest, SetItemRewritesOneEntryInPlaceAndKeepsTheSelection) {
    const struct {
        Int16 index;
        int selected;  // -1: none
    } cases[] = {{1, -1}, {1, 0}, {1, 1}, {1, 2}, {0, 0}, {0, 2}, {2, 2}, {2, 0}};
    for (const bool held : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "index " << c.index << ", selected " << c.selected
                                            << (held ? ", inside a handler" : ""));
            fillList({u"甲", u"乙", u"丙"});
            SendMessageW(hwnd(List), LB_SETCURSEL, static_cast<WPARAM>(c.selected), 0);
            ASSERT_EQ(selection(), c.selected == -1 ? LB_ERR : c.selected);
            const auto write = [&] { m_toolkit.setItem(List, c.index, u"新的"); };
            if (held) {
                insideHandler(write);
            } else {
                write();
            }
            std::vector<std::wstring> expected{L"甲", L"乙", L"丙"};
            expected[static_cast<std::size_t>(c.index)] = L"新的";
            EXPECT_EQ(listEntries(), expected);
            EXPECT_EQ(selection(), c.selected == -1 ? LB_ERR : c.selected);
        }
    }
}

TEST_F(ToolkitTest, SetItemOutsideTheListFailsAndAddsNothing) {
    fillList({u"甲", u"乙", u"丙"});
    // LB_INSERTSTRING would take -1 and the count as "at the end".
    for (Int16 outside : {Int16{-1}, Int16{3}, Int16{4}, Int16{32767}}) {
        SCOPED_TRACE(outside);
        try {
            m_toolkit.setItem(List, outside, u"新的");
            ADD_FAILURE() << "wrote entry " << outside;
        } catch (const Failure& f) {
            EXPECT_EQ(f.description(), texts::kSubscriptOutOfRange);
        }
        EXPECT_EQ(listEntries(), (std::vector<std::wstring>{L"甲", L"乙", L"丙"}));
    }
}

// Reserves every free part of the process's address space for its lifetime except one hole, so
// that any allocation that does not fit in the hole fails for want of memory. Reserved, not
// committed: it takes no memory of the machine.
class AddressSpaceFill {
  public:
    explicit AddressSpaceFill(std::size_t holeBytes) {
        m_blocks.reserve(std::size_t{1} << 16);  // more than a 32-bit process has 64 KB blocks
        constexpr std::size_t kMb = std::size_t{1} << 20;
        for (std::size_t size : {256 * kMb, 16 * kMb, 1 * kMb, std::size_t{64} << 10}) {
            while (m_blocks.size() < m_blocks.capacity()) {
                void* start = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
                if (start == nullptr) {
                    break;
                }
                m_blocks.push_back({static_cast<char*>(start), size});
            }
        }
        for (Block& block : m_blocks) {
            if (block.size > holeBytes) {
                VirtualFree(block.start, 0, MEM_RELEASE);
                block.size -= holeBytes;
                block.start = static_cast<char*>(
                    VirtualAlloc(block.start + holeBytes, block.size, MEM_RESERVE, PAGE_NOACCESS));
                m_hole = block.start != nullptr;
                break;
            }
        }
    }
    ~AddressSpaceFill() {
        for (const Block& block : m_blocks) {
            if (block.start != nullptr) {
                VirtualFree(block.start, 0, MEM_RELEASE);
            }
        }
    }
    AddressSpaceFill(const AddressSpaceFill&) = delete;
    AddressSpaceFill& operator=(const AddressSpaceFill&) = delete;

    bool hasHole() const { return m_hole; }

  private:
    struct Block {
        char* start;
        std::size_t size;
    };
    std::vector<Block> m_blocks;
    bool m_hole = false;
};

TEST_F(ToolkitTest, AnEntryTheListHasNoMemoryForLeavesTheOldEntryAndFails) {
    fillList({u"甲", u"乙", u"丙"});
    SendMessageW(hwnd(List), LB_SETCURSEL, 1, 0);
    // 10 MB of text: the toolkit's own copy of it fits in the 16 MB left free, the list's copy
    // then does not.
    const Text large(std::size_t{5} << 20, u'长');
    bool hole = false;
    std::optional<Text> refusal;
    bool refusedBeforeTheList = false;
    std::vector<std::wstring> afterRefusal;
    LRESULT selectedAfterRefusal = LB_ERR;
    LRESULT lengthWithMemory = 0;
    insideHandler([&] {
        {
            AddressSpaceFill fill(std::size_t{16} << 20);
            hole = fill.hasHole();
            try {
                m_toolkit.setItem(List, 1, large);
            } catch (const Failure& f) {
                refusal = f.description();
            } catch (const std::bad_alloc&) {
                refusedBeforeTheList = true;
            }
        }
        afterRefusal = listEntries();
        selectedAfterRefusal = selection();
        // With memory again the same text goes in: it was memory the list lacked.
        m_toolkit.setItem(List, 1, large);
        lengthWithMemory = SendMessageW(hwnd(List), LB_GETTEXTLEN, 1, 0);
        m_toolkit.setItem(List, 1, u"乙");  // nothing long to paint when the handler returns
    });
    ASSERT_TRUE(hole) << "no hole could be left in the address space";
    ASSERT_FALSE(refusedBeforeTheList) << "the toolkit's own copy found no memory";
    ASSERT_TRUE(refusal.has_value()) << "the list took the text: nothing ran out";
    EXPECT_EQ(*refusal, texts::kOutOfMemory);
    EXPECT_EQ(afterRefusal, (std::vector<std::wstring>{L"甲", L"乙", L"丙"}))
        << "an entry was lost or moved";
    EXPECT_EQ(selectedAfterRefusal, 1);
    EXPECT_EQ(lengthWithMemory, static_cast<LRESULT>(large.size()));
    EXPECT_EQ(listEntries(), (std::vector<std::wstring>{L"甲", L"乙", L"丙"}));
}

TEST(HandOverInterval, TheNextShowingWaitsTheIntervalOrNineteenTimesTheShowingsCost) {
    const struct {
        double start, end, next;
    } cases[] = {
        {0, 0, 50},       // free: the interval
        {100, 101, 151},  // cheap: the interval after its end
        {0, 2.5, 52.5},   // up to 50/19 ms the interval still rules
        {0, 10, 200},     // dear: nineteen times its cost after its end
        {1000, 1030, 1600},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(win32::nextShowingAt(c.start, c.end), c.next)
            << c.start << " to " << c.end;
    }
}

TEST(HandOverInterval, TheLabelsAloneAreShownByTheClockAndAtMostAFifthOfTheTime) {
    const struct {
        double start, end, next;
    } cases[] = {
        {0, 0, 80},       // free: the interval, counted from the showing's start
        {100, 101, 180},  // cheap: still the interval from the start
        {0, 16, 80},      // up to 16 ms the interval rules
        {0, 20, 100},     // dear: four times its cost after its end
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(win32::nextLabelShowingAt(c.start, c.end), c.next)
            << c.start << " to " << c.end;
    }
}

// The status-line rule as the window asks for it: the label's right edge on the list's, for the
// width of whatever text it holds when anyone looks, and shown at once by showHeldNow.
TEST_F(ToolkitTest, ALabelAlignedRightEndsAtTheEdgeWheneverItIsSeen) {
    show();
    const auto listRight = [&] { return m_toolkit.left(List) + m_toolkit.width(List); };
    m_toolkit.setText(Status, u"短");
    m_toolkit.alignRight(Status, List);
    EXPECT_FLOAT_EQ(m_toolkit.left(Status) + m_toolkit.width(Status), listRight());
    EXPECT_EQ(shownPlace(Status).right, shownPlace(List).right) << "outside a handler: at once";

    std::vector<ControlId> clicksDuringShowing;
    insideHandler([&] {
        m_toolkit.setText(Status, u"一段长得多的状态文字");
        m_toolkit.alignRight(Status, List);
        // Held: the window still shows the old text, the reads give the new text's place.
        EXPECT_EQ(shownText(Status), L"短");
        EXPECT_FLOAT_EQ(m_toolkit.left(Status) + m_toolkit.width(Status), listRight());

        // A text set after the alignment keeps the place the aligned text gave.
        m_toolkit.setText(Status, u"再一段");
        m_toolkit.alignRight(Status, List);
        m_toolkit.setText(Status, u"最后一段更长的文字");
        const float alignedLeft = m_toolkit.left(Status);
        m_toolkit.alignRight(Status, List);
        EXPECT_GT(alignedLeft, m_toolkit.left(Status)) << "the longer text moved it left";
        EXPECT_FLOAT_EQ(m_toolkit.left(Status) + m_toolkit.width(Status), listRight());

        // Shown now, without the queue: the click waiting in it is not handled.
        PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(kControlIdBase + OptionB, BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd(OptionB)));
        const std::size_t clicks = m_events.clicks.size();
        m_toolkit.showHeldNow();
        EXPECT_EQ(shownText(Status), L"最后一段更长的文字");
        EXPECT_EQ(shownPlace(Status).right, shownPlace(List).right);
        clicksDuringShowing.assign(m_events.clicks.begin() + static_cast<std::ptrdiff_t>(clicks),
                                   m_events.clicks.end());
        m_toolkit.processPendingEvents();
    });
    EXPECT_EQ(clicksDuringShowing, std::vector<ControlId>{});
    EXPECT_EQ(m_events.clicks.back(), OptionB) << "the waiting click was handled afterwards";
    EXPECT_EQ(shownPlace(Status).right, shownPlace(List).right);
}

TEST_F(ToolkitTest, ChangesInsideAHandlerWaitForTheirShowingAndTheHandlersEnd) {
    show();
    double firstShowing = 0, secondSeen = 0;
    insideHandler([&] {
        m_toolkit.setText(Status, u"第一");
        m_toolkit.setLeft(Status, 1000);
        m_toolkit.appendItem(List, u"甲");
        // Held: the toolkit answers with what was set, the window still shows what it showed.
        EXPECT_EQ(m_toolkit.text(Status), u"第一");
        EXPECT_EQ(m_toolkit.left(Status), 1000);
        EXPECT_EQ(m_toolkit.itemCount(List), 1);
        EXPECT_EQ(shownText(Status), L"准备就绪");
        EXPECT_EQ(shownPlace(Status).left, pixelsX(kTable[Status].left));

        // Once the interval has passed, letting events run shows what is held.
        Sleep(300);
        firstShowing = win32::milliseconds();
        m_toolkit.processPendingEvents();
        EXPECT_EQ(shownText(Status), L"第一");
        EXPECT_EQ(shownPlace(Status).left, pixelsX(1000));

        // The next change waits for the interval, counted from that showing...
        m_toolkit.setText(Status, u"第二");
        m_toolkit.processPendingEvents();
        if (win32::milliseconds() - firstShowing < win32::kShowIntervalMs) {
            EXPECT_EQ(shownText(Status), L"第一") << "shown again within the interval";
        }
        EXPECT_EQ(m_toolkit.text(Status), u"第二");
        // ...and is shown while the handler still runs (the deadline only ends a wait that
        // would never end).
        const double deadline = win32::milliseconds() + 30000;
        while (shownText(Status) != L"第二" && win32::milliseconds() < deadline) {
            m_toolkit.processPendingEvents();
            Sleep(1);
        }
        secondSeen = win32::milliseconds();
        EXPECT_EQ(shownText(Status), L"第二") << "not shown while the handler ran";

        m_toolkit.setText(Status, u"第三");
        m_toolkit.setLeft(Status, 2000);
    });
    EXPECT_GE(secondSeen - firstShowing, win32::kShowIntervalMs) << "shown before its interval";
    // The handler's end shows the last text at the last place.
    EXPECT_EQ(shownText(Status), L"第三");
    const RECT shown = shownPlace(Status);
    EXPECT_EQ(shown.left, pixelsX(2000));
    EXPECT_EQ(shown.right - shown.left, pixelsX(m_toolkit.width(Status)));
}

TEST_F(ToolkitTest, ANestedHandlerLeavesTheShowingToTheOutermost) {
    std::wstring shownAfterNested;
    m_events.body = [&](ControlId id) {
        if (id == OptionB) {
            m_toolkit.setText(Caption, u"内层");
        }
    };
    insideHandler([&] {
        m_toolkit.setText(Status, u"外层");
        click(OptionB);
        shownAfterNested = shownText(Caption);
        EXPECT_EQ(m_toolkit.text(Caption), u"内层");
    });
    EXPECT_EQ(shownAfterNested, wide(kTable[Caption].caption));
    EXPECT_EQ(shownText(Caption), L"内层");
    EXPECT_EQ(shownText(Status), L"外层");
}

TEST_F(ToolkitTest, AHandlerThatThrowsStopsThereAndItsChangesAreShown) {
    m_events.body = [&](ControlId) {
        m_toolkit.setText(Status, u"抛出前");
        throw Failure(u"handler");
    };
    click(Start);  // would end the program if the exception crossed the window procedure
    m_events.body = nullptr;
    EXPECT_EQ(shownText(Status), L"抛出前");
}

TEST_F(ToolkitTest, AControlHiddenWhileHeldStaysHiddenAndKeepsWhatWasSet) {
    show();
    insideHandler([&] {
        m_toolkit.appendItem(List, u"甲");
        m_toolkit.setText(Status, u"隐藏前");
        m_toolkit.hide(List);
        m_toolkit.hide(Status);
        Sleep(300);
        m_toolkit.processPendingEvents();
    });
    EXPECT_FALSE(IsWindowVisible(hwnd(List)));
    EXPECT_FALSE(IsWindowVisible(hwnd(Status)));
    EXPECT_EQ(shownText(Status), L"隐藏前");
    EXPECT_EQ(m_toolkit.itemCount(List), 1);
    m_toolkit.setText(Status, u"隐藏后");
    EXPECT_EQ(shownText(Status), L"隐藏后");
    EXPECT_FALSE(IsWindowVisible(hwnd(Status)));
}

TEST_F(ToolkitTest, TimersClicksAndTheCloseBoxReachTheirHandlers) {
    const double deadline = win32::milliseconds() + 30000;
    while (m_events.ticks == 0 && win32::milliseconds() < deadline) {
        m_toolkit.processPendingEvents();
        Sleep(5);
    }
    EXPECT_GT(m_events.ticks, 0) << "the 10 ms timer never ticked";

    PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(kControlIdBase + Start, BN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd(Start)));
    // A label is no button, and Enter presses nothing.
    PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(kControlIdBase + Caption, BN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd(Caption)));
    PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    PostMessageW(m_window, WM_CLOSE, 0, 0);
    m_toolkit.processPendingEvents();
    EXPECT_EQ(m_events.clicks, std::vector<ControlId>{Start});
    EXPECT_EQ(m_events.closeRequests, 1);
    EXPECT_TRUE(IsWindow(m_window)) << "the close box destroyed the window by itself";
}

TEST_F(ToolkitTest, AWindowDestroyedInsideAHandlerIsNeverTouchedAgain) {
    insideHandler([&] {
        m_toolkit.setText(Status, u"关闭前");
        m_toolkit.appendItem(List, u"甲");
        m_toolkit.destroyWindow();
        EXPECT_FALSE(IsWindow(m_window));
        EXPECT_THROW(m_toolkit.setText(Status, u"关闭后"), Failure);
        EXPECT_THROW(m_toolkit.itemCount(List), Failure);
        m_toolkit.processPendingEvents();
    });
    EXPECT_EQ(m_toolkit.windowHandle(), 0);
    // The loop ends on the quit the destroyed window posted.
    EXPECT_EQ(m_toolkit.run(), 0);
}

}  // namespace
}  // namespace tarvane
