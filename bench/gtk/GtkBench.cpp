// The three hot paths in the real GTK window, each beside its floor in one run: the search and
// the replace beside the same loops that hand the rows and the status text to GTK once a frame
// with one iteration of the main context per entry (the floor of the targets), and beside the
// loops that hold everything until the end; the add-extension run beside the bare renameat2 loop.
// How often the status line showed a new text while each ran, and the heap the list takes per
// entry. Prints medians and ratios; needs a display (Xvfb).
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/GtkProgram.h"
#include "base/Texts.h"
#include "bench/BenchFolder.h"
#include "bench/LongestStill.h"
#include "operations/Replace.h"
#include "platform/gtk/Toolkit.h"
#include "tests/gtk/WidgetLookup.h"
#include "window/Controls.h"

namespace tarvane {
namespace {

constexpr int kRuns = 5;

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timed(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return seconds(start);
}

double medianSeconds(int runs, const std::function<void(int)>& body) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        body(run);
        times.push_back(seconds(start));
    }
    return median(std::move(times));
}

// The one drain per entry that both the program and the floors pay.
void drain() {
    while (g_main_context_pending(nullptr)) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

// Runs the main context until frames have passed and nothing is pending.
void settle() {
    const auto start = std::chrono::steady_clock::now();
    while (seconds(start) < 0.3) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
}

void check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what);
    }
}

// What the status label and the list showed while a run went on: each frame painted with a new
// status text or a new number of rows. Watches the label's own frame clock, after GDK painted.
class ProgressWatch {
  public:
    ProgressWatch(Gtk::Label& label, GListModel* rows) : m_label(label), m_rows(rows) {}
    void start() {
        m_changes.clear();
        m_last = m_label.get_text().raw();
        m_lastRows = g_list_model_get_n_items(m_rows);
        m_start = std::chrono::steady_clock::now();
        m_paint = m_label.get_frame_clock()->signal_paint().connect(
            [this] {
                std::string now = m_label.get_text().raw();
                const guint rows = g_list_model_get_n_items(m_rows);
                if (now != m_last || rows != m_lastRows) {
                    m_last = std::move(now);
                    m_lastRows = rows;
                    m_changes.push_back(seconds(m_start));
                }
            },
            true);
    }
    void stop() {
        m_end = seconds(m_start);
        m_paint.disconnect();
    }
    // New texts painted while the run went on, and the longest time the line stood still.
    int texts() const { return static_cast<int>(m_changes.size()); }
    double longestStill() const { return bench::longestStill(m_changes, m_end); }

  private:
    Gtk::Label& m_label;
    GListModel* m_rows;
    std::string m_last;
    guint m_lastRows = 0;
    std::chrono::steady_clock::time_point m_start;
    std::vector<double> m_changes;
    double m_end = 0;
    sigc::connection m_paint;
};

struct Progress {
    std::vector<double> rates, stills;
    void add(const ProgressWatch& watch, double seconds) {
        rates.push_back(watch.texts() / seconds);
        stills.push_back(watch.longestStill());
    }
    void print(const char* what) const {
        std::printf(
            "         %s: %.1f frames a second with a new status text or new rows, longest "
            "still %.0f ms (medians; target at most 100)\n",
            what, median(rates), median(stills) * 1000);
    }
};

using bench::BenchFolder;
using gtk::testing::findWidget;

// The program as GtkProgram assembles it for app/LinuxMain.cpp too, with its window shown.
struct Program {
    // The runs' journals in a folder of their own, removed at the end.
    posix::TempFolder stateFolder;
    GtkProgram program{stateFolder.path()};
    gtk::Toolkit& toolkit = program.toolkit;
    Frm_Main& window = program.window;

    Program() : Program(true) {}
    // Without settling: for the start-up's time, which ends when the window is mapped.
    explicit Program(bool settled) {
        window.start();
        if (settled) {
            settle();
        }
    }
    Gtk::Widget& widget(ControlId id) {
        Gtk::Widget* found = findWidget(*toolkit.window(), kControls[id].name);
        check(found != nullptr, "no widget");
        return *found;
    }
    // The click runs the whole handler, as a real click does, and takes the focus to the button
    // first, as a click does (a path box that kept it would blink its cursor, a frame at a
    // time, all through the run); the button's own delay before "clicked" is left out.
    void click(ControlId id) {
        widget(id).grab_focus();
        g_signal_emit_by_name(widget(id).gobj(), "clicked");
    }
    void choose(ControlId id) { dynamic_cast<Gtk::CheckButton&>(widget(id)).set_active(true); }
    Text status() { return toolkit.text(lbl_State); }
    Gtk::Label& label() { return static_cast<Gtk::Label&>(widget(lbl_State)); }
    // The rows the list view shows.
    GListModel* rows() {
        auto& scroller = static_cast<Gtk::ScrolledWindow&>(widget(Lst_Result));
        return G_LIST_MODEL(static_cast<Gtk::ListView*>(scroller.get_child())->get_model()->gobj());
    }
};

// A plain window with a ListView over a StringList and a label, for the floors.
class RawWindow {
  public:
    RawWindow() {
        m_model = Gtk::StringList::create({});
        auto factory = Gtk::SignalListItemFactory::create();
        factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& row) {
            row->set_child(*Gtk::make_managed<Gtk::Label>());
        });
        factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& row) {
            auto* label = dynamic_cast<Gtk::Label*>(row->get_child());
            label->set_text(
                std::dynamic_pointer_cast<Gtk::StringObject>(row->get_item())->get_string());
        });
        m_view = Gtk::make_managed<Gtk::ListView>(Gtk::SingleSelection::create(m_model), factory);
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_child(*m_view);
        scroller->set_size_request(641, 252);
        m_label = Gtk::make_managed<Gtk::Label>();
        m_fixed = Gtk::make_managed<Gtk::Fixed>();
        m_fixed->put(*scroller, 16, 96);
        m_fixed->put(*m_label, 400, 392);
        m_fixed->set_size_request(670, 468);
        m_window.set_child(*m_fixed);
        m_window.present();
        settle();
    }

    // The whole list in one splice.
    void show(const std::vector<std::string>& texts) {
        std::vector<const char*> additions;
        for (const std::string& text : texts) {
            additions.push_back(text.c_str());
        }
        additions.push_back(nullptr);
        gtk_string_list_splice(m_model->gobj(), 0, m_model->get_n_items(), additions.data());
    }
    void status(const std::string& text) { m_label->set_text(text); }
    Gtk::Label& label() { return *m_label; }
    GListModel* model() { return G_LIST_MODEL(m_model->gobj()); }

    // The floor of the targets: the loop keeps the rows and the status text, and each frame hands
    // what changed since the last one to GTK (the rows in one splice each for the appended and
    // the rewritten ones, the label's text) in its update phase.
    void startFrames() {
        m_rows.resize(m_model->get_n_items());
        m_tick = m_view->add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            handOver();
            return true;
        });
    }
    void stopFrames() {
        m_view->remove_tick_callback(m_tick);
        handOver();
    }
    void append(std::string text) { m_rows.push_back(std::move(text)); }
    void rewrite(std::size_t index, std::string text) {
        m_rows[index] = std::move(text);
        m_staleFrom = std::min(m_staleFrom, index);
        m_staleTo = std::max(m_staleTo, index + 1);
    }
    void queueStatus(std::string text) { m_status = std::move(text); }
    // Lets go of the loop's own copy of the rows, which the string list holds as well.
    void dropRows() { std::vector<std::string>().swap(m_rows); }
    void clear() {
        m_rows.clear();
        m_staleFrom = static_cast<std::size_t>(-1), m_staleTo = 0;
        gtk_string_list_splice(m_model->gobj(), 0, m_model->get_n_items(), nullptr);
    }
    // The status-line rule's own work at its cheapest: the text's width measured in one layout,
    // made once in the status line's font, and the place it gives; the label is left alone.
    int measure(const std::string& text) {
        if (!m_measure) {
            m_measure = m_label->create_pango_layout("");
            m_measure->set_font_description(Pango::FontDescription(
                "微软雅黑, Microsoft YaHei, WenQuanYi Micro Hei, Noto Sans CJK SC, Source Han Sans "
                "SC, sans-serif 15.75"));
        }
        pango_layout_set_text(m_measure->gobj(), text.data(), static_cast<int>(text.size()));
        PangoRectangle logical;
        pango_layout_get_extents(m_measure->gobj(), nullptr, &logical);
        return 657 - PANGO_PIXELS_CEIL(logical.width);
    }
    guint rows() { return m_model->get_n_items(); }

  private:
    void splice(std::size_t from, std::size_t removed, std::size_t to) {
        std::vector<const char*> additions;
        for (std::size_t i = from; i < to; ++i) {
            additions.push_back(m_rows[i].c_str());
        }
        additions.push_back(nullptr);
        gtk_string_list_splice(m_model->gobj(), static_cast<guint>(from),
                               static_cast<guint>(removed), additions.data());
    }
    void handOver() {
        const std::size_t shown = m_model->get_n_items();
        if (m_staleFrom < m_staleTo) {
            const std::size_t to = std::min(m_staleTo, shown);
            if (m_staleFrom < to) {
                splice(m_staleFrom, to - m_staleFrom, to);
            }
            m_staleFrom = static_cast<std::size_t>(-1), m_staleTo = 0;
        }
        if (m_rows.size() > shown) {
            splice(shown, 0, m_rows.size());
        }
        if (!m_status.empty() && m_label->get_text().raw() != m_status) {
            m_label->set_text(m_status);
        }
    }

    Gtk::Window m_window;
    Glib::RefPtr<Gtk::StringList> m_model;
    Gtk::ListView* m_view = nullptr;
    Gtk::Label* m_label = nullptr;
    Gtk::Fixed* m_fixed = nullptr;
    Glib::RefPtr<Pango::Layout> m_measure;
    guint m_tick = 0;
    std::vector<std::string> m_rows;
    std::size_t m_staleFrom = static_cast<std::size_t>(-1), m_staleTo = 0;
    std::string m_status;
};

// The search's floor of the targets: the same entries from readdir, each row handed to the model
// with the next frame, one iteration of the main context each.
std::vector<Text> searchFrameFloor(RawWindow& raw, const BenchFolder& folder) {
    std::vector<Text> entries;
    raw.clear();
    raw.status("正在搜索文件，请稍后...");
    raw.startFrames();
    const Text prefix = folder.text();
    DIR* stream = ::opendir(folder.path().c_str());
    check(stream != nullptr, "opendir");
    while (const dirent* entry = ::readdir(stream)) {
        if (entry->d_type == DT_DIR) {
            continue;
        }
        entries.push_back(prefix + textFromUtf8(entry->d_name));
        raw.append(utf8ForDisplay(entries.back()));
        g_main_context_iteration(nullptr, FALSE);
    }
    ::closedir(stream);
    raw.stopFrames();
    raw.status("搜索完成！共" + std::to_string(entries.size()) + "个项目");
    return entries;
}

// The replace's floor of the targets: per entry the replacement in the name part, the row written
// back, the progress text formatted, one iteration; rows and label handed to GTK once a frame.
void replaceFrameFloor(RawWindow& raw, std::vector<Text>& entries, TextView find,
                       TextView replacement) {
    const std::string count = std::to_string(entries.size());
    raw.status("请稍后...");
    raw.startFrames();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i] = replaceInFileName(entries[i], find, replacement, u'/');
        raw.rewrite(i, utf8ForDisplay(entries[i]));
        raw.queueStatus("请稍后...(" + std::to_string(i) + "/" + count + ")");
        g_main_context_iteration(nullptr, FALSE);
    }
    raw.stopFrames();
    raw.status("操作完成！");
}

// The search's floor: the same entries made from readdir, one drain each, one splice at the end.
std::vector<Text> searchFloor(RawWindow& raw, const BenchFolder& folder) {
    std::vector<Text> entries;
    std::vector<std::string> shown;
    raw.status("正在搜索文件，请稍后...");
    const Text prefix = folder.text();
    DIR* stream = ::opendir(folder.path().c_str());
    check(stream != nullptr, "opendir");
    while (const dirent* entry = ::readdir(stream)) {
        if (entry->d_type == DT_DIR) {
            continue;
        }
        entries.push_back(prefix + textFromUtf8(entry->d_name));
        shown.push_back(utf8ForDisplay(entries.back()));
        drain();
    }
    ::closedir(stream);
    raw.show(shown);
    raw.status("搜索完成！共" + std::to_string(entries.size()) + "个项目");
    return entries;
}

// The replace's floor: the same entries rewritten and their progress texts made (and measured,
// or not), one drain each, painting held: the rows in one splice and the label's text at the end.
void replaceFloor(RawWindow& raw, std::vector<Text>& entries, TextView find, TextView replacement,
                  bool measured) {
    std::vector<std::string> shown;
    shown.reserve(entries.size());
    const std::string count = std::to_string(entries.size());
    int left = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i] = replaceInFileName(entries[i], find, replacement, u'/');
        const std::string status = "请稍后...(" + std::to_string(i) + "/" + count + ")";
        if (measured) {
            left += raw.measure(status);
        } else {
            left += static_cast<int>(status.size());
        }
        shown.push_back(utf8ForDisplay(entries[i]));
        drain();
    }
    raw.show(shown);
    raw.status("操作完成！");
    check(left != 0, "nothing measured");
}

// What the program has taken from malloc: the heap's chunks in use and the chunks malloc maps
// by themselves (large blocks), which the heap's own count leaves out.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Floors and program take turns, so that the machine's load weighs on both alike; each in a
// window of its own, made for the run, with no other window of the process open.
void benchSearch(int count) {
    BenchFolder folder(count);
    const Text done = Text(texts::kSearchDonePrefix) + decimal(count) + texts::kSearchDoneSuffix;
    std::vector<double> heldTimes, floorTimes, searchTimes;
    Progress floorProgress, programProgress;
    std::vector<Text> floorEntries;
    for (int run = 0; run < kRuns; ++run) {
        {
            RawWindow raw;
            heldTimes.push_back(timed([&] { floorEntries = searchFloor(raw, folder); }));
            check(raw.rows() == static_cast<guint>(count), "the floor lost rows");
            settle();
            ProgressWatch watch(raw.label(), raw.model());
            watch.start();
            floorTimes.push_back(timed([&] { floorEntries = searchFrameFloor(raw, folder); }));
            watch.stop();
            floorProgress.add(watch, floorTimes.back());
            check(raw.rows() == static_cast<guint>(count), "the frame floor lost rows");
        }
        settle();
        Program program;
        // A search before the one timed, as a user searches again: the list then holds a
        // whole folder that the timed search empties first.
        program.toolkit.setText(Txt_Path, textFromUtf8(folder.path()));
        program.click(Btn_Search);
        settle();
        ProgressWatch watch(program.label(), program.rows());
        watch.start();
        searchTimes.push_back(timed([&] {
            program.toolkit.setText(Txt_Path, textFromUtf8(folder.path()));
            program.click(Btn_Search);
            check(program.status() == done, "the search did not finish");
        }));
        watch.stop();
        programProgress.add(watch, searchTimes.back());
        check(
            program.toolkit.item(Lst_Result, static_cast<Int16>(count - 1)) == floorEntries.back(),
            "the search and its floor differ");
    }
    const double held = median(heldTimes), floorTime = median(floorTimes);
    const double searchTime = median(searchTimes);
    std::printf(
        "search   %6d entries: floor %8.1f ms, program %8.1f ms, ratio %.2f (target 1.1); "
        "floor held to the end %.1f ms, ratio %.2f\n",
        count, floorTime * 1000, searchTime * 1000, searchTime / floorTime, held * 1000,
        searchTime / held);
    floorProgress.print("floor  ");
    programProgress.print("program");

    // The list's heap per entry: a search into an empty list, every batch shown, after a search
    // that has filled GTK's caches.
    Program program;
    program.toolkit.setText(Txt_Path, textFromUtf8(folder.path()));
    program.click(Btn_Search);
    settle();
    program.window.clearList();
    settle();
    const std::size_t before = heapInUse();
    program.toolkit.setText(Txt_Path, textFromUtf8(folder.path()));
    program.click(Btn_Search);
    settle();
    const std::size_t after = heapInUse();
    double utf16 = 0;
    for (Int16 i = 0; i < program.toolkit.itemCount(Lst_Result); ++i) {
        utf16 += static_cast<double>(program.toolkit.item(Lst_Result, i).size() * sizeof(char16_t));
    }
    const double perEntry = static_cast<double>(after - before) / count;

    // The floor's heap per entry likewise: its entries and the string list (its loop's own copy
    // of the rows' texts let go).
    double floorPerEntry = 0;
    {
        RawWindow raw;
        std::vector<Text> entries = searchFrameFloor(raw, folder);
        settle();
        entries = {};
        raw.clear();
        settle();
        const std::size_t floorBefore = heapInUse();
        entries = searchFrameFloor(raw, folder);
        raw.dropRows();
        settle();
        floorPerEntry = static_cast<double>(heapInUse() - floorBefore) / count;
    }
    std::printf(
        "memory   %6d entries: %.1f bytes an entry on the heap, the floor %.1f, ratio %.2f (target "
        "1.1); the texts (UTF-16, the only copy the program keeps) are %.1f bytes: %.1f bytes an "
        "entry above them\n",
        count, perEntry, floorPerEntry, perEntry / floorPerEntry, utf16 / count,
        perEntry - utf16 / count);
}

void benchReplace(int count) {
    BenchFolder folder(count);
    constexpr const char16_t* kFind[] = {u"IMG", u"PIC"};
    std::vector<Text> measuredEntries, bareEntries, frameEntries;
    {
        RawWindow raw;
        measuredEntries = searchFloor(raw, folder);
    }
    bareEntries = frameEntries = measuredEntries;
    std::vector<double> measuredTimes, bareTimes, frameTimes, replaceTimes;
    Progress floorProgress, programProgress;
    for (int run = 0; run < kRuns; ++run) {
        // Each run turns the names the other way.
        const TextView find = kFind[run % 2], replacement = kFind[(run + 1) % 2];
        std::vector<Text> programEntries;
        {
            RawWindow raw;
            std::vector<std::string> shown;
            for (const Text& entry : measuredEntries) {
                shown.push_back(utf8ForDisplay(entry));
            }
            raw.show(shown);
            settle();
            measuredTimes.push_back(
                timed([&] { replaceFloor(raw, measuredEntries, find, replacement, true); }));
            settle();
            bareTimes.push_back(
                timed([&] { replaceFloor(raw, bareEntries, find, replacement, false); }));
            settle();
            ProgressWatch watch(raw.label(), raw.model());
            watch.start();
            frameTimes.push_back(
                timed([&] { replaceFrameFloor(raw, frameEntries, find, replacement); }));
            watch.stop();
            floorProgress.add(watch, frameTimes.back());
        }
        settle();
        Program program;
        program.toolkit.setText(Txt_Path, textFromUtf8(folder.path()));
        program.click(Btn_Search);
        program.choose(Opt_ReplaceStr);
        settle();
        // The list as the floors' last runs left it, so that all of them turn the same names.
        for (Int16 i = 0; i < program.toolkit.itemCount(Lst_Result); ++i) {
            program.toolkit.setItem(
                Lst_Result, i,
                replaceInFileName(program.toolkit.item(Lst_Result, i), replacement, find, u'/'));
        }
        settle();
        ProgressWatch watch(program.label(), program.rows());
        watch.start();
        replaceTimes.push_back(timed([&] {
            program.toolkit.setText(Txt_Replace1, find);
            program.toolkit.setText(Txt_Replace2, replacement);
            program.click(Btn_Start);
            check(program.status() == texts::kOperationDone, "the replace did not finish");
        }));
        watch.stop();
        programProgress.add(watch, replaceTimes.back());
        check(program.toolkit.item(Lst_Result, static_cast<Int16>(count - 1)) ==
                      measuredEntries.back() &&
                  measuredEntries == bareEntries && measuredEntries == frameEntries,
              "the replace and its floors differ");
    }
    const double measured = median(measuredTimes), bare = median(bareTimes);
    const double frame = median(frameTimes), replaceTime = median(replaceTimes);
    std::printf(
        "replace  %6d entries: floor %8.1f ms, program %8.1f ms, ratio %.2f (target 1.3); "
        "floor held to the end %.1f ms, ratio %.2f; held and each status text measured %.1f ms, "
        "ratio %.2f\n",
        count, frame * 1000, replaceTime * 1000, replaceTime / frame, bare * 1000,
        replaceTime / bare, measured * 1000, replaceTime / measured);
    floorProgress.print("floor  ");
    programProgress.print("program");
}

void benchAddExt(int count) {
    BenchFolder folder(count);
    Program program;
    program.toolkit.setText(Txt_Path, textFromUtf8(folder.path()));
    program.click(Btn_Search);
    program.choose(Opt_AddExt);
    program.toolkit.setText(Txt_Ext, u"bak");
    std::vector<std::string> oldPaths, newPaths;
    for (Int16 i = 0; i < program.toolkit.itemCount(Lst_Result); ++i) {
        oldPaths.push_back(utf8FromText(program.toolkit.item(Lst_Result, i)));
        newPaths.push_back(oldPaths.back() + ".bak");
    }
    const auto renameAll = [](const std::vector<std::string>& from,
                              const std::vector<std::string>& to) {
        for (std::size_t i = 0; i < from.size(); ++i) {
            check(::renameat2(AT_FDCWD, from[i].c_str(), AT_FDCWD, to[i].c_str(),
                              RENAME_NOREPLACE) == 0,
                  std::string("renameat2: ") + std::strerror(errno));
        }
    };
    settle();
    std::vector<double> floorTimes, programTimes;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        renameAll(oldPaths, newPaths);
        floorTimes.push_back(seconds(start));
        renameAll(newPaths, oldPaths);
        // A run renames only what the search listed, and the names the floor gave back were the
        // program's new names no more: each timed run follows a search of its own (not timed).
        program.click(Btn_Search);
        settle();
        start = std::chrono::steady_clock::now();
        program.click(Btn_Start);
        programTimes.push_back(seconds(start));
        check(program.status() == texts::kOperationDone, "the add-extension run failed");
        renameAll(newPaths, oldPaths);
    }
    const double floorTime = median(floorTimes), runTime = median(programTimes);
    std::printf(
        "add ext  %6d entries: bare renameat2 %8.1f ms, program %8.1f ms, ratio %.2f (target "
        "1.1)\n",
        count, floorTime * 1000, runTime * 1000, runTime / floorTime);
}

// Start-up inside one process that has opened the display already: from nothing to the program's
// window mapped (the toolkit made, the window built from the table and shown), beside a minimal
// gtkmm window with one label, in turns. The process's own start is not in it.
void benchStartup() {
    // Polled, not waited for in a main loop: the time to the mapping is what is measured, with
    // no wake-up's delay in it.
    const auto untilMapped = [](Gtk::Window& window) {
        while (!window.get_mapped()) {
            g_main_context_iteration(nullptr, FALSE);
        }
    };
    std::vector<double> floorTimes, programTimes;
    for (int run = 0; run < kRuns + 1; ++run) {
        const double floorTime = timed([&] {
            Gtk::Window minimal;
            auto* label = Gtk::make_managed<Gtk::Label>("准备就绪");
            minimal.set_child(*label);
            minimal.set_default_size(670, 468);
            minimal.present();
            untilMapped(minimal);
        });
        settle();
        std::unique_ptr<Program> program;
        const double programTime = timed([&] {
            program = std::make_unique<Program>(false);
            untilMapped(*program->toolkit.window());
        });
        program.reset();
        settle();
        if (run > 0) {  // the first turn fills GTK's caches
            floorTimes.push_back(floorTime);
            programTimes.push_back(programTime);
        }
    }
    const double floorTime = median(floorTimes), programTime = median(programTimes);
    std::printf(
        "start-up to a mapped window, in process: minimal gtkmm window %.1f ms, program %.1f ms, "
        "ratio %.2f\n",
        floorTime * 1000, programTime * 1000, programTime / floorTime);
}

// What one drain costs when nothing is waiting, the price the loops pay per entry.
void benchDrain() {
    Program program;
    constexpr int kDrains = 32767;
    const double drains = medianSeconds(kRuns, [&](int) {
        for (int i = 0; i < kDrains; ++i) {
            drain();
        }
    });
    const double iterations = medianSeconds(kRuns, [&](int) {
        for (int i = 0; i < kDrains; ++i) {
            g_main_context_iteration(nullptr, FALSE);
        }
    });
    std::printf("events   %6d drains of an idle window: %.2f us each; one iteration: %.2f us\n",
                kDrains, drains * 1e6 / kDrains, iterations * 1e6 / kDrains);
}

}  // namespace
}  // namespace tarvane

int main(int argc, char** argv) {
    if (!tarvane::gtk::initialiseGtk()) {
        std::fprintf(stderr, "gtk_bench needs a display (DISPLAY): run it under Xvfb\n");
        return 1;
    }
    // Arguments: list sizes, and optionally the names of the paths to run (search, replace,
    // addext, drain, startup); all of them when none is named.
    std::vector<int> sizes;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!argument.empty() && std::isdigit(static_cast<unsigned char>(argument[0]))) {
            sizes.push_back(std::atoi(argv[i]));
        } else {
            only.push_back(argument);
        }
    }
    if (sizes.empty()) {
        sizes = {1000, 10000, 32767};
    }
    const auto runs = [&](const char* name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    try {
        if (runs("drain")) {
            tarvane::benchDrain();
        }
        if (runs("startup")) {
            tarvane::benchStartup();
        }
        for (int count : sizes) {
            if (runs("search")) {
                tarvane::benchSearch(count);
            }
            if (runs("replace")) {
                tarvane::benchReplace(count);
            }
            if (runs("addext")) {
                tarvane::benchAddExt(count);
            }
            std::fflush(stdout);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "gtk_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
