// The add-extension operation. Its one failure path: "操作出错！", the path box emptied, the run
// stopped at the failing entry with the renames before it kept.
#include "operations/AddExt.h"

#include "base/Texts.h"

namespace tarvane {

void runAddExt(WindowOps& window, Files& files) {
    try {
        if (window.text(TextBox::Extension).empty()) {
            showStatus(window, texts::kNoExtension);
            return;
        }
        showStatus(window, texts::kPleaseWait);
        // No events run inside this loop, so the list cannot change under it: the bound is taken
        // once and the entry read once per index.
        const Int16 bound = sub16(window.entryCount(), 1);
        for (Int16 index = 0; index <= bound; index = add16(index, 1)) {
            const Text oldPath = window.entry(index);
            const Text newPath = oldPath + u'.' + window.text(TextBox::Extension);
            files.rename(oldPath, newPath);
        }
        showStatus(window, texts::kOperationDone);
    } catch (...) {
        // The path box is emptied even when the report itself fails; nothing leaves the run.
        try {
            showStatus(window, texts::kOperationFailed);
        } catch (...) {
        }
        try {
            window.setText(TextBox::Path, Text());
        } catch (...) {
        }
    }
}

}  // namespace tarvane
