// The common dialogs on Linux, under QDialog's record in this platform's own layout: the Open and
// Save dialogs as a modal Gtk::FileChooserNative, the error box as a modal message dialog. The
// record's "ANSI" texts are UTF-8 with the program's exact round trip.
#pragma once

#include "platform/CommonDialogs.h"
#include "platform/gtk/Toolkit.h"

namespace tarvane::gtk {

class CommonDialogs final : public tarvane::CommonDialogs {
  public:
    // The toolkit gives the window that a dialog is owned by.
    explicit CommonDialogs(Toolkit& toolkit) : m_toolkit(toolkit) {}
    CommonDialogs(const CommonDialogs&) = delete;
    CommonDialogs& operator=(const CommonDialogs&) = delete;

    std::string ansiFromText(TextView text) override { return utf8FromText(text); }
    Text textFromAnsi(std::string_view bytes) override { return textFromUtf8(bytes); }
    std::pmr::memory_resource& ansiMemory() override { return *std::pmr::new_delete_resource(); }

    // Shows the chooser titled lpstrTitle, starting in lpstrInitialDir, with lpstrFilter's
    // patterns, and waits for it while the window's other events (the clock) go on. Returns 1
    // with the chosen path and a NUL in lpstrFile (and the name in lpstrFileTitle when it fits);
    // 0 after a cancel, and 0 when the path and its NUL do not fit nMaxFile bytes.
    std::int32_t showFileDialog(FileDialog which, OpenFileNameRecord& record) override;
    // A modal box with the text, an OK button, no icon and the caption "Tarvane"; waits for OK.
    void showMessage(std::intptr_t owner, TextView text) override;

    // Linux has no instance handles.
    std::intptr_t instanceHandle() override { return 0; }
    // The folder of /proc/self/exe, without a final "/" unless it is the root.
    Text executableFolder() override;

  private:
    Toolkit& m_toolkit;
};

}  // namespace tarvane::gtk
