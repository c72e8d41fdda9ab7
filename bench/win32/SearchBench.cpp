// Times the file search under Wine against its floor: the same FindFirstFileW/FindNextFileW
// listing and LB_ADDSTRING calls with painting off and one PeekMessageW per entry. The two take
// turns; prints the median of a few runs of each per size and the ratio; also the naive loop that
// paints every entry.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/Win32Program.h"
#include "base/Texts.h"
#include "bench/win32/Timing.h"
#include "platform/win32/Toolkit.h"
#include "window/Controls.h"

namespace {

using tarvane::bench::drainMessages;
using tarvane::bench::medianSeconds;

constexpr int kRuns = 5;

// A folder of `count` empty files under the temporary folder, made once and kept for later runs.
std::wstring folderOf(int count) {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    const std::wstring folder = std::wstring(base) + L"tarvane-bench-" + std::to_wstring(count);
    const std::wstring complete = folder + L"\\.complete";
    if (GetFileAttributesW(complete.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return folder;
    }
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 0; i < count; ++i) {
        const std::wstring name = folder + L"\\file" + std::to_wstring(i) + L".txt";
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        CloseHandle(file);
    }
    // The marker is a folder, so the search never lists it.
    CreateDirectoryW(complete.c_str(), nullptr);
    return folder;
}

// A plain window holding one list box of the result list's size, for the raw loops.
class RawList {
  public:
    RawList() {
        m_frame = CreateWindowExW(0, L"STATIC", L"raw", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 700, 500, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        m_list = CreateWindowExW(
            WS_EX_CLIENTEDGE, L"LISTBOX", L"",
            WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
            16, 16, 641, 252, m_frame, nullptr, GetModuleHandleW(nullptr), nullptr);
        drainMessages();
    }
    ~RawList() { DestroyWindow(m_frame); }
    RawList(const RawList&) = delete;
    RawList& operator=(const RawList&) = delete;
    HWND list() const { return m_list; }

  private:
    HWND m_frame = nullptr;
    HWND m_list = nullptr;
};

// The listing and the appends of one search, with the list painting or not.
int rawSearch(HWND list, const std::wstring& folder, bool painting) {
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    if (!painting) {
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    }
    const std::wstring prefix = folder + L"\\";
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((prefix + L"*").c_str(), &found);
    int count = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                continue;
            }
            const std::wstring entry = prefix + found.cFileName;
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
            ++count;
            if (painting) {
                drainMessages();
            } else {
                tarvane::bench::peekOnce();
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    if (!painting) {
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    return count;
}

// The program's own search: the real window, file layer and click handler.
struct Program {
    // No run is made here: the journal's folder is never made.
    tarvane::Win32Program program{tarvane::bench::unusedStateFolder()};
    tarvane::win32::Toolkit& toolkit = program.toolkit;
    tarvane::Frm_Main& window = program.window;

    Program() {
        window.start();
        drainMessages();
    }
    int search(const std::wstring& folder) {
        toolkit.setText(tarvane::Txt_Path, tarvane::Text(folder.begin(), folder.end()));
        HWND hwnd = reinterpret_cast<HWND>(toolkit.windowHandle());
        // The click runs the whole search inside the window procedure, as a real click does.
        SendMessageW(hwnd, WM_COMMAND,
                     MAKEWPARAM(tarvane::win32::kControlIdBase + tarvane::Btn_Search, BN_CLICKED),
                     0);
        const tarvane::Text status = toolkit.text(tarvane::lbl_State);
        if (status.rfind(tarvane::texts::kSearchDonePrefix, 0) != 0) {
            std::fprintf(stderr, "the search did not finish\n");
            return -1;
        }
        return toolkit.itemCount(tarvane::Lst_Result);
    }
    HWND hwnd(tarvane::ControlId id) {
        return GetDlgItem(reinterpret_cast<HWND>(toolkit.windowHandle()),
                          tarvane::win32::kControlIdBase + id);
    }
    // Outside a handler a change is painted at once: the cost of one showing of the list.
    double showingSeconds() {
        return medianSeconds(kRuns, [&](int) { toolkit.appendItem(tarvane::Lst_Result, u"x"); });
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> sizes = tarvane::bench::sizesFrom(argc, argv);
    // paints/s: the program's paints of the status line or the list that showed something new;
    // still ms: the longest time it showed nothing new (medians).
    std::printf("%8s %12s %12s %8s %12s %8s %9s\n", "files", "floor ms", "search ms", "ratio",
                "showing ms", "paints/s", "still ms");
    for (int count : sizes) {
        const std::wstring folder = folderOf(count);
        int floorCount = 0, searchCount = 0;
        RawList raw;
        Program program;
        tarvane::bench::PaintWatch watch(program.hwnd(tarvane::lbl_State),
                                         program.hwnd(tarvane::Lst_Result));
        std::vector<double> rates, stills;
        const tarvane::bench::Medians times = tarvane::bench::alternatingMedianSeconds(
            kRuns, [&](int) { floorCount = rawSearch(raw.list(), folder, false); },
            [&](int) {
                watch.start();
                searchCount = program.search(folder);
                watch.stop();
                rates.push_back(watch.rate());
                stills.push_back(watch.longestStill());
            });
        const double showing = program.showingSeconds();
        if (floorCount != count || searchCount != count) {
            std::fprintf(stderr, "counts differ: %d files, floor %d, search %d\n", count,
                         floorCount, searchCount);
            return 1;
        }
        std::printf("%8d %12.1f %12.1f %8.2f %12.1f %8.1f %9.0f\n", count, times.floor * 1000,
                    times.program * 1000, times.program / times.floor, showing * 1000,
                    tarvane::bench::median(rates), tarvane::bench::median(stills) * 1000);
        std::fflush(stdout);
    }

    constexpr int kNaive = 200;
    const std::wstring small = folderOf(kNaive);
    RawList raw;
    const double painting = medianSeconds(3, [&](int) { rawSearch(raw.list(), small, true); });
    const double held = medianSeconds(3, [&](int) { rawSearch(raw.list(), small, false); });
    std::printf(
        "naive loop, painting every entry, %d files: %.1f ms (%.2f ms an entry); "
        "painting off: %.1f ms\n",
        kNaive, painting * 1000, painting * 1000 / kNaive, held * 1000);
    return 0;
}
