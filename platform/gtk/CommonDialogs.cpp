// The file chooser and the message box, each run modally in a nested loop of the default main
// context, so that the window's timer keeps ticking while the user chooses.
#include "platform/gtk/CommonDialogs.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "base/Texts.h"
#include "platform/posix/ExecutableFolder.h"

namespace tarvane::gtk {

namespace {

// A dialog's answer awaited in a main loop of the default main context: wait() returns once
// answered() has been called, at once if it was before.
class Answer {
  public:
    void answered() {
        m_answered = true;
        m_loop->quit();
    }
    void wait() {
        if (!m_answered) {
            m_loop->run();
        }
    }

  private:
    Glib::RefPtr<Glib::MainLoop> m_loop = Glib::MainLoop::create();
    bool m_answered = false;
};

// A filter list as the record holds it: description, NUL, patterns, NUL, ..., ended by an empty
// text. Patterns are separated by ";"; "*.*" means every file on Windows, where a name without a
// dot still matches it, so it becomes "*".
void addFilters(Gtk::FileChooser& chooser, const char* list) {
    if (list == nullptr) {
        return;
    }
    const char* at = list;
    while (*at != '\0') {
        const std::string description = at;
        at += description.size() + 1;
        const std::string patterns = at;
        auto filter = Gtk::FileFilter::create();
        filter->set_name(utf8ForDisplay(textFromUtf8(description)));
        std::size_t start = 0;
        while (start <= patterns.size()) {
            const std::size_t end = std::min(patterns.find(';', start), patterns.size());
            std::string pattern = patterns.substr(start, end - start);
            if (pattern == "*.*") {
                pattern.assign(1, '*');
            }
            if (!pattern.empty()) {
                filter->add_pattern(pattern);
            }
            start = end + 1;
        }
        chooser.add_filter(filter);
        if (patterns.empty()) {
            break;  // its NUL is the one that ends the list
        }
        at += patterns.size() + 1;
    }
}

// The text of a record's buffer up to its NUL, blanks at its end left out.
std::string initialName(const char* buffer) {
    if (buffer == nullptr) {
        return {};
    }
    std::string name = buffer;
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// What the message box shows for the program's text: its line breaks as GTK writes them.
std::string shownMessage(TextView text) {
    std::string shown = utf8ForDisplay(text);
    for (std::size_t at = shown.find("\r\n"); at != std::string::npos;
         at = shown.find("\r\n", at)) {
        shown.erase(at, 1);
    }
    return shown;
}

}  // namespace

std::int32_t CommonDialogs::showFileDialog(FileDialog which, OpenFileNameRecord& record) {
    if (record.lpstrFile == nullptr || record.nMaxFile == 0) {
        return 0;
    }
    const Gtk::FileChooser::Action action =
        which == FileDialog::Open ? Gtk::FileChooser::Action::OPEN : Gtk::FileChooser::Action::SAVE;
    const Glib::ustring title = record.lpstrTitle != nullptr ? record.lpstrTitle : "";
    Gtk::Window* owner = m_toolkit.windowFor(record.hwndOwner);
    Glib::RefPtr<Gtk::FileChooserNative> chooser =
        owner != nullptr ? Gtk::FileChooserNative::create(title, *owner, action)
                         : Gtk::FileChooserNative::create(title, action);
    chooser->set_modal(true);
    addFilters(*chooser, record.lpstrFilter);

    const std::string folder = record.lpstrInitialDir != nullptr ? record.lpstrInitialDir : "";
    try {
        if (!folder.empty()) {
            chooser->set_current_folder(Gio::File::create_for_path(folder));
        }
        const std::string name = initialName(record.lpstrFile);
        if (!name.empty() && which == FileDialog::Save) {
            chooser->set_current_name(name);
        } else if (!name.empty()) {
            chooser->set_file(Gio::File::create_for_path(
                name.front() == '/' || folder.empty() ? name : folder + "/" + name));
        }
    } catch (const Glib::Error&) {
        // A starting place that does not exist: the chooser starts where it likes.
    }

    Answer answer;
    int response = GTK_RESPONSE_CANCEL;
    chooser->signal_response().connect([&](int given) {
        response = given;
        answer.answered();
    });
    chooser->show();
    answer.wait();
    chooser->hide();
    if (response != GTK_RESPONSE_ACCEPT) {
        return 0;
    }
    const Glib::RefPtr<Gio::File> chosen = chooser->get_file();
    const std::string path = chosen ? chosen->get_path() : std::string();
    // Like the Windows dialog: a path that does not fit the buffer with its NUL is no choice.
    if (path.empty() || path.size() + 1 > record.nMaxFile) {
        return 0;
    }
    std::memcpy(record.lpstrFile, path.c_str(), path.size() + 1);
    const std::size_t nameAt = path.find_last_of('/') + 1;
    const std::size_t dot = path.find_last_of('.');
    if (nameAt <= 0xFFFF) {
        record.nFileOffset = static_cast<std::uint16_t>(nameAt);
        record.nFileExtension = dot != std::string::npos && dot >= nameAt && dot + 1 <= 0xFFFF
                                    ? static_cast<std::uint16_t>(dot + 1)
                                    : 0;
    }
    const std::string name = path.substr(nameAt);
    if (record.lpstrFileTitle != nullptr && name.size() + 1 <= record.nMaxFileTitle) {
        std::memcpy(record.lpstrFileTitle, name.c_str(), name.size() + 1);
    }
    return 1;
}

void CommonDialogs::showMessage(std::intptr_t owner, TextView text) {
    Gtk::Window* parent = m_toolkit.windowFor(owner);
    std::unique_ptr<Gtk::MessageDialog> box =
        parent != nullptr
            ? std::make_unique<Gtk::MessageDialog>(*parent, shownMessage(text), false,
                                                   Gtk::MessageType::OTHER, Gtk::ButtonsType::OK,
                                                   true)
            : std::make_unique<Gtk::MessageDialog>(
                  shownMessage(text), false, Gtk::MessageType::OTHER, Gtk::ButtonsType::OK, true);
    box->set_title(utf8FromText(texts::kAppTitle));
    box->set_hide_on_close(true);
    Answer answer;
    box->signal_response().connect([&](int) { answer.answered(); });
    box->show();
    answer.wait();
    box->hide();
}

Text CommonDialogs::executableFolder() {
    return textFromUtf8(posix::executableFolder());
}

}  // namespace tarvane::gtk
