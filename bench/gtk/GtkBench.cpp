// The three hot paths in the real GTK window, each beside its floor in one run: the search and
// the replace beside the same loops with the list filled by one splice at the end and one drain
// of the main context per entry; the add-extension run beside the bare renameat2 loop. Also the
// heap the list takes per entry. Prints medians and ratios; needs a display (Xvfb).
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

#include "base/Texts.h"
#include "operations/Replace.h"
#include "platform/gtk/Clock.h"
#include "platform/gtk/CommonDialogs.h"
#include "platform/gtk/Shell.h"
#include "platform/gtk/Toolkit.h"
#include "platform/posix/Files.h"
#include "window/Controls.h"
#include "window/Frm_Main.h"

namespace tarvane {
namespace {

constexpr int kRuns = 3;

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

// A folder of `count` empty files with camera-like names, in tmpfs where there is one.
class BenchFolder {
  public:
    explicit BenchFolder(int count) {
        const bool shm =
            std::filesystem::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0;
        std::string pattern = std::string(shm ? "/dev/shm" : "/tmp") + "/tarvane-gtk-bench-XXXXXX";
        check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        m_path = pattern;
        char name[64];
        for (int i = 0; i < count; ++i) {
            std::snprintf(name, sizeof name, "/IMG_20240611_%06d.jpg", i);
            const int fd =
                ::open((m_path + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            check(fd >= 0, "create");
            ::close(fd);
        }
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::string& path() const { return m_path; }
    Text text() const { return textFromUtf8(m_path) + u'/'; }

  private:
    std::string m_path;
};

Gtk::Widget* findWidget(Gtk::Widget& root, const std::string& name) {
    if (root.get_name().raw() == name) {
        return &root;
    }
    for (Gtk::Widget* child = root.get_first_child(); child != nullptr;
         child = child->get_next_sibling()) {
        if (Gtk::Widget* found = findWidget(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The program as app/LinuxMain.cpp builds it, with its window shown.
struct Program {
    gtk::Toolkit toolkit;
    posix::Files files;
    gtk::Clock clock;
    gtk::Shell shell{toolkit};
    gtk::CommonDialogs dialogs{toolkit};
    Frm_Main window{Platform{toolkit, files, clock, shell, dialogs}};

    Program() {
        window.start();
        settle();
    }
    Gtk::Widget& widget(ControlId id) {
        Gtk::Widget* found = findWidget(*toolkit.window(), kControls[id].name);
        check(found != nullptr, "no widget");
        return *found;
    }
    // The click runs the whole handler, as a real click does; the button's own delay before it
    // emits "clicked" is left out of the time.
    void click(ControlId id) { g_signal_emit_by_name(widget(id).gobj(), "clicked"); }
    void choose(ControlId id) { dynamic_cast<Gtk::CheckButton&>(widget(id)).set_active(true); }
    Text status() { return toolkit.text(lbl_State); }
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
            GObject* item = row->get_item()->gobj();
            label->set_text(gtk_string_object_get_string(GTK_STRING_OBJECT(item)));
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
    // The status text with the status-line rule's own work: the text's width measured from the
    // label's layout and the label moved to end at the list's right edge.
    void alignedStatus(const std::string& text) {
        m_label->set_text(text);
        Pango::Rectangle ink, logical;
        m_label->get_layout()->get_extents(ink, logical);
        const int width = PANGO_PIXELS_CEIL(logical.get_width());
        m_label->set_size_request(width, PANGO_PIXELS_CEIL(logical.get_height()));
        m_fixed->move(*m_label, 657 - width, 392);
    }
    guint rows() { return m_model->get_n_items(); }

  private:
    Gtk::Window m_window;
    Glib::RefPtr<Gtk::StringList> m_model;
    Gtk::ListView* m_view = nullptr;
    Gtk::Label* m_label = nullptr;
    Gtk::Fixed* m_fixed = nullptr;
};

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
        shown.push_back(gtk::displayText(entries.back()));
        drain();
    }
    ::closedir(stream);
    raw.show(shown);
    raw.status("搜索完成！共" + std::to_string(entries.size()) + "个项目");
    return entries;
}

// The replace's floor: the same entries rewritten and counted in the label (measured and aligned
// as the status-line rule does, or only set), one drain each, one splice at the end.
void replaceFloor(RawWindow& raw, std::vector<Text>& entries, TextView find, TextView replacement,
                  bool aligned) {
    std::vector<std::string> shown;
    shown.reserve(entries.size());
    const std::string count = std::to_string(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i] = replaceInFileName(entries[i], find, replacement, u'/');
        const std::string status = "请稍后...(" + std::to_string(i) + "/" + count + ")";
        if (aligned) {
            raw.alignedStatus(status);
        } else {
            raw.status(status);
        }
        shown.push_back(gtk::displayText(entries[i]));
        drain();
    }
    raw.show(shown);
    raw.status("操作完成！");
}

// What the program has taken from malloc: the heap's chunks in use and the chunks malloc maps
// by themselves (large blocks), which the heap's own count leaves out.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void benchSearch(int count) {
    BenchFolder folder(count);
    double floorTime = 0, searchTime = 0;
    std::vector<Text> floorEntries;
    {
        RawWindow raw;
        floorTime = medianSeconds(kRuns, [&](int) { floorEntries = searchFloor(raw, folder); });
        check(raw.rows() == static_cast<guint>(count), "the floor lost rows");
    }
    settle();
    Program program;
    const Text done = Text(texts::kSearchDonePrefix) + decimal(count) + texts::kSearchDoneSuffix;
    searchTime = medianSeconds(kRuns, [&](int) {
        program.toolkit.setText(Txt_Path, textFromUtf8(folder.path()));
        program.click(Btn_Search);
        check(program.status() == done, "the search did not finish");
    });
    check(program.toolkit.item(Lst_Result, static_cast<Int16>(count - 1)) == floorEntries.back(),
          "the search and its floor differ");
    std::printf("search   %6d entries: floor %8.1f ms, program %8.1f ms, ratio %.2f (target 1.3)\n",
                count, floorTime * 1000, searchTime * 1000, searchTime / floorTime);

    // The list's heap per entry: a search into an empty list, every batch shown.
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
    std::printf(
        "memory   %6d entries: %.1f bytes an entry on the heap; the texts (UTF-16, the only copy "
        "the program keeps) are %.1f bytes: %.1f bytes an entry above them (target 64)\n",
        count, perEntry, utf16 / count, perEntry - utf16 / count);
}

void benchReplace(int count) {
    BenchFolder folder(count);
    constexpr const char16_t* kFind[] = {u"IMG", u"PIC"};
    double floorTime = 0, bareFloorTime = 0, replaceTime = 0;
    std::vector<Text> floorEntries;
    {
        RawWindow raw;
        floorEntries = searchFloor(raw, folder);
        floorTime = medianSeconds(kRuns, [&](int run) {
            replaceFloor(raw, floorEntries, kFind[run % 2], kFind[(run + 1) % 2], true);
        });
        bareFloorTime = medianSeconds(kRuns + 1, [&](int run) {
            // Each run turns the names back, so an even number of them ends where they began.
            replaceFloor(raw, floorEntries, kFind[(run + 1) % 2], kFind[run % 2], false);
        });
    }
    settle();
    Program program;
    program.toolkit.setText(Txt_Path, textFromUtf8(folder.path()));
    program.click(Btn_Search);
    program.choose(Opt_ReplaceStr);
    settle();
    replaceTime = medianSeconds(kRuns, [&](int run) {
        program.toolkit.setText(Txt_Replace1, kFind[run % 2]);
        program.toolkit.setText(Txt_Replace2, kFind[(run + 1) % 2]);
        program.click(Btn_Start);
        check(program.status() == texts::kOperationDone, "the replace did not finish");
    });
    check(program.toolkit.item(Lst_Result, static_cast<Int16>(count - 1)) == floorEntries.back(),
          "the replace and its floor differ");
    std::printf(
        "replace  %6d entries: floor %8.1f ms, program %8.1f ms, ratio %.2f (target 1.5); "
        "floor without measuring the status text %.1f ms, ratio %.2f\n",
        count, floorTime * 1000, replaceTime * 1000, replaceTime / floorTime, bareFloorTime * 1000,
        replaceTime / bareFloorTime);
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
    // addext, drain); all of them when none is named.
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
