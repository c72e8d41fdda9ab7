// The add-extension operation. Its one failure path: "操作出错！", the path box emptied, the run
// stopped at the failing entry with the renames before it kept.
#include "operations/AddExt.h"

#include "base/Failure.h"
#include "base/InPlace.h"
#include "base/Texts.h"

namespace tarvane {

namespace {

// Renames the listed entries of `folder` in list order, each recorded in the run's journal
// before it is renamed. Throws at the first entry that cannot be renamed.
void renameEntries(WindowOps& window, Int16 bound, HeldFolder& folder, const ListingRecord& listed,
                   TextView separators, const Text& extension, Journal& journal) {
    // The plan is every name the run will rename, in order, on disk before the first rename.
    // Each entry is read once. An entry that cannot be read, or that names no file of the
    // listed folder, ends the plan before it: the run renames the ones before it, then fails.
    journal::Plan plan{listed.folder, *listed.identity, extension, {}};
    plan.names.reserve(static_cast<std::size_t>(bound) + 1,
                       (static_cast<std::size_t>(bound) + 1) * 16);
    std::exception_ptr stop;
    for (Int16 index = 0; index <= bound; index = add16(index, 1)) {
        try {
            const Text entry = window.entry(index);
            plan.names.add(nameInFolder(entry, listed.folder, separators));
        } catch (...) {
            stop = std::current_exception();
            break;
        }
    }

    RunJournal record(journal, plan);
    const std::uint32_t planned = static_cast<std::uint32_t>(plan.names.size());
    journal::RunEnd end{journal::Outcome::Done, planned};
    Text newName;
    try {
        for (std::uint32_t i = 0; i < planned; ++i) {
            const TextView name = plan.names[i];
            newName.assign(name).append(1, u'.').append(extension);
            record.setEntry(i);
            end.at = i;
            // Only a name the listing yielded: not a file another program saved in the folder
            // since, even when a replacement turned a listed name into its name.
            if (!window.wasListed(name)) {
                throw Failure(texts::kNotListed);
            }
            folder.rename(name, newName, &record);
            window.recordListedRename(name, newName);
            record.tick();
        }
    } catch (...) {
        end.outcome = journal::Outcome::Failed;
        record.end(end);
        throw;
    }
    end = stop ? journal::RunEnd{journal::Outcome::Stopped, planned}
               : journal::RunEnd{journal::Outcome::Done, planned};
    // "操作完成！" means the renames are on disk.
    try {
        folder.flush();
    } catch (...) {
        record.end(end);
        throw;
    }
    record.end(end);
    if (stop) {
        std::rethrow_exception(stop);
    }
}

}  // namespace

void runAddExt(WindowOps& window, Files& files, Journal& journal) {
    try {
        const Text extension = window.text(TextBox::Extension);
        if (extension.empty()) {
            showStatus(window, texts::kNoExtension);
            return;
        }
        showStatus(window, texts::kPleaseWait);
        window.showStatusNow();
        // No events run inside this run, so the list cannot change under it: the bound is taken
        // once.
        const Int16 bound = sub16(window.entryCount(), 1);
        if (bound >= 0) {
            // The folder the search listed, opened once and held for the run: every rename is
            // relative to it, and a run whose folder text names another folder now renames
            // nothing.
            const ListingRecord listed = window.listingRecord();
            if (!listed.identity) {
                throw Failure(texts::kFolderReplaced);
            }
            const std::unique_ptr<HeldFolder> folder =
                files.holdFolder(listed.folder, *listed.identity);
            renameEntries(window, bound, *folder, listed, files.separators(), extension, journal);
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
