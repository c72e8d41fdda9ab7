// The add-extension operation. Its one failure path: "操作出错！", the path box emptied, the run
// stopped at the failing entry with the renames before it kept.
#include "operations/AddExt.h"

#include "base/Failure.h"
#include "base/InPlace.h"
#include "base/Texts.h"

namespace tarvane {

void runAddExt(WindowOps& window, Files& files) {
    try {
        if (window.text(TextBox::Extension).empty()) {
            showStatus(window, texts::kNoExtension);
            return;
        }
        showStatus(window, texts::kPleaseWait);
        window.showStatusNow();
        // No events run inside this loop, so the list cannot change under it: the bound is taken
        // once and the entry read once per index.
        const Int16 bound = sub16(window.entryCount(), 1);
        if (bound >= 0) {
            // The folder the search listed, opened once and held for the run: every rename is
            // relative to it, and a run whose folder text names another folder now renames
            // nothing.
            const ListingRecord listed = window.listingRecord();
            if (!listed.identity) {
                throw Failure(kFolderReplaced);
            }
            const std::unique_ptr<HeldFolder> folder =
                files.holdFolder(listed.folder, *listed.identity);
            const TextView separators = files.separators();
            for (Int16 index = 0; index <= bound; index = add16(index, 1)) {
                const Text entry = window.entry(index);
                const TextView name = nameInFolder(entry, listed.folder, separators);
                // Only a name the listing yielded: not a file another program saved in the
                // folder since, even when a replacement turned a listed name into its name.
                if (!window.wasListed(name)) {
                    throw Failure(kNotListed);
                }
                const Text newName = Text(name) + u'.' + window.text(TextBox::Extension);
                folder->rename(name, newName);
                window.recordListedRename(name, newName);
            }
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
