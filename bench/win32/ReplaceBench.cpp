// Times the replace operation under Wine in the real window against its floor: the same work per
// entry (read the entry, the replacement, the progress text formatted, the entry written as
// LB_INSERTSTRING + LB_DELETESTRING with the list's painting off, one PeekMessageW), the label
// set before and after the loop. The two take turns; prints the median of a few runs of each per
// size and the ratio; also the naive loop that sets the label and paints at every entry.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/Win32Program.h"
#include "base/Texts.h"
#include "bench/win32/Timing.h"
#include "operations/Replace.h"
#include "platform/win32/Toolkit.h"
#include "window/Controls.h"

namespace {

using tarvane::bench::drainMessages;
using tarvane::bench::medianSeconds;

constexpr int kRuns = 5;

std::wstring entryText(int i) {
    return L"C:\\Users\\bench\\Documents\\photos\\file" + std::to_wstring(i) + L".txt";
}

// Runs alternate between the two directions, so every run replaces as much as the first.
struct Direction {
    const wchar_t* find;
    const wchar_t* replacement;
};
constexpr Direction kDirections[] = {{L"file", L"pict"}, {L"pict", L"file"}};

// A plain window with a list box and a label of the window's sizes, for the raw loops.
class RawWindow {
  public:
    explicit RawWindow(int count) {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        m_frame =
            CreateWindowExW(0, L"STATIC", L"raw", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                            CW_USEDEFAULT, 700, 500, nullptr, nullptr, instance, nullptr);
        m_list = CreateWindowExW(
            WS_EX_CLIENTEDGE, L"LISTBOX", L"",
            WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
            16, 16, 641, 252, m_frame, nullptr, instance, nullptr);
        m_label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT, 400, 392, 250,
                                  28, m_frame, nullptr, instance, nullptr);
        SendMessageW(m_list, WM_SETREDRAW, FALSE, 0);
        for (int i = 0; i < count; ++i) {
            SendMessageW(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entryText(i).c_str()));
        }
        SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
        drainMessages();
    }
    ~RawWindow() { DestroyWindow(m_frame); }
    RawWindow(const RawWindow&) = delete;
    RawWindow& operator=(const RawWindow&) = delete;

    // One replace over every entry, with the list and the label painting or not.
    void replace(const Direction& direction, bool painting) {
        if (!painting) {
            SendMessageW(m_list, WM_SETREDRAW, FALSE, 0);
            SendMessageW(m_label, WM_SETREDRAW, FALSE, 0);
        }
        const std::u16string find(direction.find, direction.find + wcslen(direction.find));
        const std::u16string replacement(direction.replacement,
                                         direction.replacement + wcslen(direction.replacement));
        const int count = static_cast<int>(SendMessageW(m_list, LB_GETCOUNT, 0, 0));
        SetWindowTextW(m_label, L"请稍后...");
        wchar_t buffer[1024];
        std::wstring status;
        for (int i = 0; i < count; ++i) {
            const LRESULT length = SendMessageW(m_list, LB_GETTEXT, static_cast<WPARAM>(i),
                                                reinterpret_cast<LPARAM>(buffer));
            const std::u16string entry(reinterpret_cast<const char16_t*>(buffer),
                                       static_cast<std::size_t>(length));
            const std::u16string changed =
                tarvane::replaceInFileName(entry, find, replacement, u'\\');
            status = L"请稍后...(" + std::to_wstring(i) + L"/" + std::to_wstring(count) + L")";
            const std::wstring text(changed.begin(), changed.end());
            SendMessageW(m_list, LB_INSERTSTRING, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text.c_str()));
            SendMessageW(m_list, LB_DELETESTRING, static_cast<WPARAM>(i + 1), 0);
            if (painting) {
                SetWindowTextW(m_label, status.c_str());
                drainMessages();
            } else {
                tarvane::bench::peekOnce();
            }
        }
        SetWindowTextW(m_label, L"操作完成！");
        if (!painting) {
            for (HWND control : {m_list, m_label}) {
                SendMessageW(control, WM_SETREDRAW, TRUE, 0);
                RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            }
        }
    }
    std::wstring entry(int index) const {
        wchar_t buffer[1024] = {};
        SendMessageW(m_list, LB_GETTEXT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }

  private:
    HWND m_frame = nullptr;
    HWND m_list = nullptr;
    HWND m_label = nullptr;
};

// The program's own replace: the real window and its click path.
struct Program {
    // No run is made here: the journal's folder is never made.
    tarvane::Win32Program program{tarvane::bench::unusedStateFolder()};
    tarvane::win32::Toolkit& toolkit = program.toolkit;
    tarvane::Frm_Main& window = program.window;

    explicit Program(int count) {
        window.start();
        // Filled straight through the list's messages with its painting off: outside a handler
        // the window would paint the list after every entry appended, minutes for the largest
        // size, and the toolkit keeps nothing of the entries but the list itself.
        HWND list = GetDlgItem(reinterpret_cast<HWND>(toolkit.windowHandle()),
                               tarvane::win32::kControlIdBase + tarvane::Lst_Result);
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        for (int i = 0; i < count; ++i) {
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entryText(i).c_str()));
        }
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        drainMessages();
        click(tarvane::Opt_ReplaceStr);
    }
    void click(tarvane::ControlId id) {
        HWND hwnd = reinterpret_cast<HWND>(toolkit.windowHandle());
        // The click runs the whole operation inside the window procedure, as a real click does.
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(tarvane::win32::kControlIdBase + id, BN_CLICKED),
                     0);
    }
    bool replace(const Direction& direction) {
        const std::wstring find = direction.find, replacement = direction.replacement;
        toolkit.setText(tarvane::Txt_Replace1, tarvane::Text(find.begin(), find.end()));
        toolkit.setText(tarvane::Txt_Replace2,
                        tarvane::Text(replacement.begin(), replacement.end()));
        click(tarvane::Btn_Start);
        return toolkit.text(tarvane::lbl_State) == tarvane::texts::kOperationDone;
    }
    HWND hwnd(tarvane::ControlId id) {
        return GetDlgItem(reinterpret_cast<HWND>(toolkit.windowHandle()),
                          tarvane::win32::kControlIdBase + id);
    }
    std::wstring entry(int index) {
        const tarvane::Text text =
            toolkit.item(tarvane::Lst_Result, static_cast<tarvane::Int16>(index));
        return std::wstring(text.begin(), text.end());
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> sizes = tarvane::bench::sizesFrom(argc, argv);
    // paints/s: the program's paints of the status line or the list that showed something new;
    // still ms: the longest time it showed nothing new (medians).
    std::printf("%8s %12s %12s %8s %8s %9s\n", "entries", "floor ms", "replace ms", "ratio",
                "paints/s", "still ms");
    for (int count : sizes) {
        RawWindow raw(count);
        Program program(count);
        bool finished = true;
        tarvane::bench::PaintWatch watch(program.hwnd(tarvane::lbl_State),
                                         program.hwnd(tarvane::Lst_Result));
        std::vector<double> rates, stills;
        const tarvane::bench::Medians times = tarvane::bench::alternatingMedianSeconds(
            kRuns, [&](int run) { raw.replace(kDirections[run % 2], false); },
            [&](int run) {
                watch.start();
                finished = program.replace(kDirections[run % 2]) && finished;
                watch.stop();
                rates.push_back(watch.rate());
                stills.push_back(watch.longestStill());
            });
        if (!finished || raw.entry(count - 1) != program.entry(count - 1)) {
            std::fprintf(stderr, "the runs differ: %d entries, finished %d\n", count, finished);
            return 1;
        }
        std::printf("%8d %12.1f %12.1f %8.2f %8.1f %9.0f\n", count, times.floor * 1000,
                    times.program * 1000, times.program / times.floor,
                    tarvane::bench::median(rates), tarvane::bench::median(stills) * 1000);
        std::fflush(stdout);
    }

    constexpr int kNaive = 200;
    RawWindow raw(kNaive);
    const double painting =
        medianSeconds(3, [&](int run) { raw.replace(kDirections[run % 2], true); });
    const double held =
        medianSeconds(3, [&](int run) { raw.replace(kDirections[run % 2], false); });
    std::printf(
        "naive loop, painting every entry, %d entries: %.1f ms (%.2f ms an entry); "
        "painting off: %.1f ms\n",
        kNaive, painting * 1000, painting * 1000 / kNaive, held * 1000);
    return 0;
}
