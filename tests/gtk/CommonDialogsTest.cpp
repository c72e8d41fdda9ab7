// The GTK common dialogs driven for real on the test display: the message box and the file
// chooser (GtkFileChooserNative shows a GtkFileChooserDialog where there is no portal), found
// among the toplevels while the program waits for them, read and answered through their own
// buttons, as a user answers them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/Texts.h"
#include "file_dialog/QDialog.h"
#include "tests/gtk/Driver.h"
#include "tests/posix/TempFolder.h"

namespace tarvane::gtk::testing {
namespace {

using posix::TempFolder;

// The captioned buttons under `root`, in their order.
std::vector<std::string> buttonLabels(GtkWidget* root);

// The first shown toplevel for which `wanted` holds, or nullptr.
GtkWindow* shownToplevel(const std::function<bool(GtkWindow*)>& wanted) {
    GList* all = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* at = all; at != nullptr && found == nullptr; at = at->next) {
        auto* window = GTK_WINDOW(at->data);
        if (gtk_widget_get_visible(GTK_WIDGET(window)) && wanted(window)) {
            found = window;
        }
    }
    g_list_free(all);
    return found;
}

// Looks for the dialog every 20 ms while the program waits for it, and hands it to `answer` once
// `ready` holds for it; `answer` must close it. It never stops looking while it lives: once its
// patience has run out (before the answer, or after it while the dialog stays), it closes any
// such dialog it finds instead, also one that shows late, so that a test that cannot find or
// answer its dialog fails rather than hangs in the program's wait.
class DialogAnswerer {
  public:
    // The file chooser sets itself up for seconds on a loaded machine: twice the patience.
    static constexpr gint64 kPatienceUs = gint64{kPatienceMs} * 2000;

    DialogAnswerer(std::function<bool(GtkWindow*)> isDialog, std::function<bool(GtkWindow*)> ready,
                   std::function<void(GtkWindow*)> answer)
        : m_deadline(g_get_monotonic_time() + kPatienceUs) {
        m_poll = Glib::signal_timeout().connect(
            [this, isDialog, ready, answer] {
                GtkWindow* dialog = shownToplevel(isDialog);
                if (dialog == nullptr) {
                    return true;
                }
                if (g_get_monotonic_time() >= m_deadline) {
                    gtk_window_close(dialog);  // gave up: the test fails on `answered` or after
                    return true;
                }
                if (m_answered || !ready(dialog)) {
                    return true;  // answered: its press takes effect after the button's animation
                }
                m_answered = true;
                m_deadline = g_get_monotonic_time() + kPatienceUs;
                answer(dialog);
                return true;
            },
            20);
    }
    ~DialogAnswerer() { m_poll.disconnect(); }
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    bool answered() const { return m_answered; }

  private:
    gint64 m_deadline;
    bool m_answered = false;
    sigc::connection m_poll;
};

// The dialog's button for a response, clicked as the pointer clicks it: at once, so that the
// dialog answers with what `ready` has just seen. (A key activates a button only a quarter of a
// second later, time enough for a file chooser to reload its folder and drop its selection.)
void press(GtkWindow* dialog, int response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    ASSERT_NE(button, nullptr) << "no button for response " << response;
    g_signal_emit_by_name(button, "clicked");
}

std::vector<std::string> buttonLabels(GtkWidget* root) {
    std::vector<std::string> labels;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        const char* label =
            GTK_IS_BUTTON(child) ? gtk_button_get_label(GTK_BUTTON(child)) : nullptr;
        if (label != nullptr && *label != '\0' && gtk_widget_get_visible(child)) {
            labels.push_back(label);
        }
        for (std::string& inner : buttonLabels(child)) {
            labels.push_back(std::move(inner));
        }
    }
    return labels;
}

bool isMessageBox(GtkWindow* window) {
    return GTK_IS_MESSAGE_DIALOG(window);
}

bool isFileChooser(GtkWindow* window) {
    return GTK_IS_FILE_CHOOSER_DIALOG(window);
}

TEST(GtkMessageBox, IsModalToTheWindowShowsTheTextAndWaitsForItsOk) {
    Program program;
    std::string title, text, secondary;
    bool modal = false, ownedByTheWindow = false;
    GtkMessageType type = GTK_MESSAGE_ERROR;
    std::vector<std::string> buttons;
    Text clockAtOpen, clockLater;
    DialogAnswerer answerer(
        isMessageBox,
        [&](GtkWindow*) {
            // The window's clock goes on while the box waits: answer once it has ticked.
            if (clockAtOpen.empty()) {
                clockAtOpen = program.toolkit.text(lbl_Date_Time);
            }
            clockLater = program.toolkit.text(lbl_Date_Time);
            return clockLater != clockAtOpen;
        },
        [&](GtkWindow* box) {
            title = gtk_window_get_title(box) != nullptr ? gtk_window_get_title(box) : "";
            modal = gtk_window_get_modal(box);
            ownedByTheWindow = gtk_window_get_transient_for(box) == program.gtkWindow().gobj();
            gchar* shown = nullptr;
            gchar* more = nullptr;
            g_object_get(box, "text", &shown, "secondary-text", &more, "message-type", &type,
                         nullptr);
            text = shown != nullptr ? shown : "";
            secondary = more != nullptr ? more : "";
            g_free(shown);
            g_free(more);
            buttons = buttonLabels(GTK_WIDGET(box));
            press(box, GTK_RESPONSE_OK);
        });
    program.dialogs.showMessage(program.toolkit.windowHandle(),
                                Text(texts::kErrorBoxPrefix) + u"找不到文件");
    // showMessage returned only once the box had been answered.
    ASSERT_TRUE(answerer.answered()) << "no message box to answer";
    EXPECT_EQ(title, "Tarvane");
    EXPECT_TRUE(modal);
    EXPECT_TRUE(ownedByTheWindow);
    EXPECT_EQ(text, "错误！\n找不到文件");  // the CR LF as GTK writes a line break
    EXPECT_EQ(secondary, "");
    EXPECT_EQ(type, GTK_MESSAGE_OTHER);  // no icon
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_NE(buttons[0].find("OK"), std::string::npos) << buttons[0];
    EXPECT_NE(clockLater, clockAtOpen);
    // Answered, the box goes.
    EXPECT_TRUE(pumpUntil([] { return shownToplevel(isMessageBox) == nullptr; }));
}

// A record as QDialog's copy holds it: UTF-8 texts in buffers of their own.
struct Record {
    explicit Record(const std::string& folder, std::uint32_t capacity = 255)
        : file(capacity, '\0'), fileTitle(255, '\0'), initialDir(folder), title("打开文件") {
        std::memset(file.data(), ' ', std::min<std::size_t>(254, capacity));
        std::memset(fileTitle.data(), ' ', 254);
        record = OpenFileNameRecord{};
        record.lStructSize = kOpenFileNameRecordSize;
        record.lpstrFilter = filter.data();
        record.lpstrFile = file.data();
        record.nMaxFile = capacity;
        record.lpstrFileTitle = fileTitle.data();
        record.nMaxFileTitle = 255;
        record.lpstrInitialDir = initialDir.data();
        record.lpstrTitle = title.data();
        record.Flags = kDialogFlags;
    }
    // The list ends with an empty description: the NUL behind the last pair, and the terminator.
    std::string filter{"所有文件 (*.*)\0*.*\0", 23};
    std::string file, fileTitle, initialDir, title;
    OpenFileNameRecord record;
};

std::string folderOf(GtkFileChooser* chooser) {
    GFile* folder = gtk_file_chooser_get_current_folder(chooser);
    char* path = folder != nullptr ? g_file_get_path(folder) : nullptr;
    std::string result = path != nullptr ? path : "";
    g_free(path);
    if (folder != nullptr) {
        g_object_unref(folder);
    }
    return result;
}

std::string chosenIn(GtkFileChooser* chooser) {
    GFile* file = gtk_file_chooser_get_file(chooser);
    char* path = file != nullptr ? g_file_get_path(file) : nullptr;
    std::string result = path != nullptr ? path : "";
    g_free(path);
    if (file != nullptr) {
        g_object_unref(file);
    }
    return result;
}

// Whether the chooser lists a folder's entries yet (GTK 4.8 lists them in a tree view).
bool listsEntries(GtkWidget* root) {
    if (GTK_IS_TREE_VIEW(root)) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(root));
        if (model != nullptr && gtk_tree_model_iter_n_children(model, nullptr) > 0) {
            return true;
        }
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    for (GtkWidget* child = gtk_widget_get_first_child(root); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (listsEntries(child)) {
            return true;
        }
    }
    return false;
}

// What a user does in the Open dialog: picks the file in the folder it shows, then Open.
class Chooser {
  public:
    explicit Chooser(const std::string& pick) : m_pick(pick) {}

    // Ready once the chooser shows its folder, with the file picked in it.
    bool ready(GtkWindow* dialog) {
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        if (folderOf(chooser).empty()) {
            return false;  // still setting itself up: no folder shown yet
        }
        if (!m_looked) {
            title = gtk_window_get_title(dialog) != nullptr ? gtk_window_get_title(dialog) : "";
            modal = gtk_window_get_modal(dialog);
            owner = gtk_window_get_transient_for(dialog);
            action = gtk_file_chooser_get_action(chooser);
            folder = folderOf(chooser);
            GListModel* filters = gtk_file_chooser_get_filters(chooser);
            for (guint i = 0; i < g_list_model_get_n_items(filters); ++i) {
                auto* filter = GTK_FILE_FILTER(g_list_model_get_item(filters, i));
                filterNames.push_back(gtk_file_filter_get_name(filter));
                g_object_unref(filter);
            }
            g_object_unref(filters);
            m_looked = true;
        }
        if (m_pick.empty() || chosenIn(chooser) == m_pick) {
            return true;
        }
        // Picked once the folder's entries show, as a user picks from the list: a pick made
        // before makes the chooser load the folder again, which can drop the pick even after the
        // dialog has answered. Picked again until the chooser has it.
        if (!listsEntries(GTK_WIDGET(dialog))) {
            return false;
        }
        GFile* file = g_file_new_for_path(m_pick.c_str());
        gtk_file_chooser_set_file(chooser, file, nullptr);
        g_object_unref(file);
        return false;
    }

    std::string title, folder;
    std::vector<std::string> filterNames;
    bool modal = false;
    GtkWindow* owner = nullptr;
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;

  private:
    std::string m_pick;
    bool m_looked = false;
};

TEST(GtkFileChooser, ShowsTheRecordsTitleAndFolderAndWritesTheChosenPathAsUtf8) {
    TempFolder folder;
    const std::string name = "照片 1.jpg";  // a blank and characters beyond ASCII
    folder.file(name, "jpeg");
    folder.file("other.txt");
    Program program;
    Record record(folder.path());
    record.record.hwndOwner = program.toolkit.windowHandle();
    Chooser user(folder.at(name));
    DialogAnswerer answerer(
        isFileChooser, [&](GtkWindow* dialog) { return user.ready(dialog); },
        [&](GtkWindow* dialog) { press(dialog, GTK_RESPONSE_ACCEPT); });

    const std::int32_t answer = program.dialogs.showFileDialog(FileDialog::Open, record.record);
    ASSERT_TRUE(answerer.answered()) << "no file chooser to answer";
    EXPECT_EQ(user.title, "打开文件");
    EXPECT_TRUE(user.modal);
    EXPECT_EQ(user.owner, program.gtkWindow().gobj());
    EXPECT_EQ(user.action, GTK_FILE_CHOOSER_ACTION_OPEN);
    EXPECT_EQ(user.folder, folder.path());
    EXPECT_EQ(user.filterNames, std::vector<std::string>{"所有文件 (*.*)"});

    EXPECT_EQ(answer, 1);
    const std::string path = folder.at(name);
    EXPECT_EQ(std::string(record.file.c_str()), path);  // the path and its NUL
    EXPECT_EQ(record.file.size(), 255u);
    EXPECT_EQ(std::string(record.fileTitle.c_str()), name);
    EXPECT_EQ(record.record.nFileOffset, path.size() - name.size());
    EXPECT_EQ(record.record.nFileExtension, path.size() - 3);  // behind the last "."
    EXPECT_TRUE(pumpUntil([] { return shownToplevel(isFileChooser) == nullptr; }));
}

// The buffer holds the path and its NUL, or the choice is none, as on Windows.
TEST(GtkFileChooser, APathThatDoesNotFitTheBufferWithItsNulIsNoChoice) {
    TempFolder folder;
    folder.file("a.txt");
    const std::string path = folder.at("a.txt");
    Program program;
    const struct {
        std::uint32_t capacity;
        std::int32_t answer;
    } cases[] = {
        {static_cast<std::uint32_t>(path.size() + 1), 1},  // exactly room for it
        {static_cast<std::uint32_t>(path.size()), 0},      // no room for its NUL
        {8, 0},
    };
    for (const auto& [capacity, expected] : cases) {
        SCOPED_TRACE(capacity);
        Record record(folder.path(), capacity);
        const std::string before = record.file;
        record.record.hwndOwner = program.toolkit.windowHandle();
        Chooser user(path);
        DialogAnswerer answerer(
            isFileChooser, [&](GtkWindow* dialog) { return user.ready(dialog); },
            [&](GtkWindow* dialog) { press(dialog, GTK_RESPONSE_ACCEPT); });
        EXPECT_EQ(program.dialogs.showFileDialog(FileDialog::Open, record.record), expected);
        ASSERT_TRUE(answerer.answered());
        if (expected == 1) {
            EXPECT_EQ(record.file, path + '\0');
        } else {
            EXPECT_EQ(record.file, before);  // not a byte written
        }
        // Gone before the next case looks for its own chooser.
        ASSERT_TRUE(pumpUntil([] { return shownToplevel(isFileChooser) == nullptr; }));
    }
}

TEST(GtkFileChooser, CancelOrCloseIsNoChoice) {
    TempFolder folder;
    folder.file("a.txt");
    Program program;
    const std::vector<std::function<void(GtkWindow*)>> leaveWays = {
        [](GtkWindow* dialog) { press(dialog, GTK_RESPONSE_CANCEL); },
        [](GtkWindow* dialog) { gtk_window_close(dialog); },  // the close box
    };
    for (std::size_t way = 0; way < leaveWays.size(); ++way) {
        SCOPED_TRACE(way);
        Record record(folder.path());
        const std::string before = record.file;
        record.record.hwndOwner = program.toolkit.windowHandle();
        Chooser user(folder.at("a.txt"));
        DialogAnswerer answerer(
            isFileChooser, [&](GtkWindow* dialog) { return user.ready(dialog); }, leaveWays[way]);
        EXPECT_EQ(program.dialogs.showFileDialog(FileDialog::Open, record.record), 0);
        ASSERT_TRUE(answerer.answered());
        EXPECT_EQ(record.file, before);
        ASSERT_TRUE(pumpUntil([] { return shownToplevel(isFileChooser) == nullptr; }));
    }
}

// QDialog over this layer, as the Browse button uses it: its own title and the record's folder
// reach the chooser, and the chosen path comes back as the program's text.
TEST(GtkFileChooser, QDialogShowOpenReturnsTheChosenPath) {
    TempFolder folder;
    const std::string name = "b\\slash \xE6\x96\x87\xE4\xBB\xB6.txt";  // "\" is a name's character
    folder.file(name);
    Program program;
    QDialog dialog(program.dialogs);
    dialog.setOwnerhWnd(static_cast<std::int32_t>(program.toolkit.windowHandle()));
    dialog.setInitialDir(textFromUtf8(folder.path()));
    dialog.setTitle(u"ignored");
    Chooser user(folder.at(name));
    DialogAnswerer answerer(
        isFileChooser, [&](GtkWindow* chooser) { return user.ready(chooser); },
        [&](GtkWindow* chooser) { press(chooser, GTK_RESPONSE_ACCEPT); });
    const Text result = dialog.ShowOpen();
    ASSERT_TRUE(answerer.answered());
    EXPECT_EQ(user.title, utf8FromText(texts::kOpenFileTitle));
    EXPECT_EQ(user.folder, folder.path());
    EXPECT_EQ(result.substr(0, result.find(u'\0')), textFromUtf8(folder.at(name)));
    EXPECT_EQ(dialog.Title(), Text(texts::kOpenFileTitle));
}

// The Save dialog names a file that need not exist yet.
TEST(GtkFileChooser, SaveTakesANewNameInTheFolderItShows) {
    TempFolder folder;
    Program program;
    Record record(folder.path());
    record.record.hwndOwner = program.toolkit.windowHandle();
    Chooser user("");
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    DialogAnswerer answerer(
        isFileChooser,
        [&](GtkWindow* dialog) {
            return user.ready(dialog) && folderOf(GTK_FILE_CHOOSER(dialog)) == folder.path();
        },
        [&](GtkWindow* dialog) {
            action = gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog));
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), "新.txt");
            press(dialog, GTK_RESPONSE_ACCEPT);
        });
    EXPECT_EQ(program.dialogs.showFileDialog(FileDialog::Save, record.record), 1);
    ASSERT_TRUE(answerer.answered());
    EXPECT_EQ(action, GTK_FILE_CHOOSER_ACTION_SAVE);
    EXPECT_EQ(std::string(record.file.c_str()), folder.at("新.txt"));
}

}  // namespace
}  // namespace tarvane::gtk::testing
