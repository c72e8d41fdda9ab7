// What the journal's unit tests share: one in-memory machine (its files and its state folder,
// which outlast a window, a kill and a power cut) and windows started over it, with the list's
// menu and the undo as the toolkit calls them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "app/ModelProgram.h"
#include "base/Texts.h"

namespace tarvane {

namespace model {
inline void PrintTo(const File& file, std::ostream* out) {
    *out << "{" << utf8ForDisplay(file.name) << " #" << file.id << "}";
}
}  // namespace model

using Tree = std::map<Text, std::vector<model::File>>;

// What outlasts a window: the files and the state folder.
struct Machine {
    explicit Machine(char16_t separator = u'\\') : files(failures, separator) {}
    model::FailureSwitch failures;
    model::Files files;
    model::StateStore state{failures};
};

// One start of the program over the machine.
class JournalWindow {
  public:
    explicit JournalWindow(Machine& machine)
        : m_program(
              {.failures = &machine.failures, .files = &machine.files, .state = &machine.state}) {
        main.start();
    }
    JournalWindow(const JournalWindow&) = delete;
    JournalWindow& operator=(const JournalWindow&) = delete;

    // The window's handlers as a toolkit calls them when the list's menu opens and when its item
    // is chosen (or Ctrl+Z pressed outside the text boxes). The cast reaches the window's
    // private base, as the toolkit's pointer to it does.
    MenuItem menu() { return ((WindowEvents&)main).listMenuItem(); }
    void undo() { ((WindowEvents&)main).onUndo(); }

    void search(TextView folder) {
        toolkit.type(Txt_Path, folder);
        toolkit.click(Btn_Search);
    }
    // Searches `folder` and adds `extension` to every file listed.
    void addExtension(TextView folder, TextView extension) {
        search(folder);
        toolkit.click(Opt_AddExt);
        toolkit.type(Txt_Ext, extension);
        toolkit.click(Btn_Start);
    }

    const Text& status() const { return toolkit.control(lbl_State).text; }
    std::size_t statuses() const { return toolkit.control(lbl_State).textHistory.size(); }
    std::vector<Text> statusSince(std::size_t from) const {
        const auto& history = toolkit.control(lbl_State).textHistory;
        return std::vector<Text>(history.begin() + static_cast<std::ptrdiff_t>(from),
                                 history.end());
    }

  private:
    ModelProgram m_program;

  public:
    model::Toolkit& toolkit = m_program.toolkit;
    Frm_Main& main = m_program.window;
};

inline Text undoDone(long long files) {
    return Text(texts::kUndoDonePrefix) + decimal(files) + texts::kUndoDoneSuffix;
}

inline Text undoFailed(TextView what, TextView where) {
    return Text(texts::kUndoFailedPrefix) + Text(what) + texts::kUndoFailedBetween + Text(where) +
           texts::kUndoFailedSuffix;
}

inline MenuItem offering(TextView folder, long long files) {
    return MenuItem{Text(texts::kUndoMenu) + texts::kUndoMenuOpen + Text(folder) +
                        texts::kUndoMenuBetween + decimal(files) + texts::kUndoMenuClose,
                    true};
}

inline bool operator==(const MenuItem& a, const MenuItem& b) {
    return a.text == b.text && a.enabled == b.enabled;
}

inline void PrintTo(const MenuItem& item, std::ostream* out) {
    *out << utf8ForDisplay(item.text) << (item.enabled ? "" : " (greyed)");
}

inline const MenuItem kNothingOffered{Text(texts::kUndoMenu), false};

// `count` plain files, "f0.txt" on, each with its own contents.
inline std::vector<model::File> numberedFiles(int count) {
    std::vector<model::File> files;
    for (int i = 0; i < count; ++i) {
        files.push_back({u"f" + decimal(i) + u".txt", 0, "contents " + std::to_string(i)});
    }
    return files;
}

// `tree` with the files of `folder` from index `from` to `to` (exclusive) renamed to name + "." +
// extension: what a run leaves that renamed exactly those.
inline Tree renamedIn(Tree tree, const Text& folder, std::size_t from, std::size_t to,
                      TextView extension) {
    std::vector<model::File>& entries = tree.at(folder);
    for (std::size_t i = from; i < to; ++i) {
        entries[i].name += u'.';
        entries[i].name += extension;
    }
    return tree;
}

}  // namespace tarvane
