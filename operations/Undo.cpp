// The undo. A file is given back only when the file at its new name is the one the run recorded
// and its old name is free; at the first file that cannot be, the undo stops and names it, with
// the files before it given back and the run left to be undone further.
#include "operations/Undo.h"

#include "base/Failure.h"
#include "base/Texts.h"

namespace tarvane {

namespace {

// Lets a rename go ahead only for the file the run recorded.
class ExpectedFile final : public RenameWitness {
  public:
    explicit ExpectedFile(const FileIdentity& file) : m_file(file) {}
    void aboutToRename(const FileIdentity& file) override {
        if (!sameFile(file, m_file)) {
            throw Failure(texts::kNotTheRenamedFile);
        }
    }

  private:
    FileIdentity m_file;
};

[[noreturn]] void stopAt(TextView what, TextView path) {
    throw Failure(Text(what) + texts::kUndoFailedBetween + Text(path));
}

class Undo {
  public:
    // `listed`: the window whose listing record is of this run's folder, which learns each
    // name given back; nullptr when the list is of another folder.
    Undo(HeldFolder& folder, UndoJournal& run, WindowOps* listed)
        : m_folder(folder), m_run(run), m_plan(run.contents().plan), m_listed(listed) {}

    // Gives back what the run recorded and reports how many files it renamed.
    long long giveBack() {
        const UndoWork work = undoWork(m_run.contents());
        if (work.lookPast) {
            checkPastRecords(work.from);
        }
        for (const UndoStep& step : work.steps) {
            setNames(step.index);
            if (step.renamed) {
                giveBack(step);
            } else if (looksRenamed()) {
                stopAt(texts::kRecordLost, m_newPath);
            }
            m_run.givenBack(step.index);
        }
        m_run.finish();
        return m_given;
    }

  private:
    void setNames(std::uint32_t index) {
        m_oldName = m_plan.names[index];
        m_newName.assign(m_oldName).append(1, u'.').append(m_plan.extension);
        m_newPath.assign(m_plan.folder).append(m_newName);
    }

    // A run cut short by a power cut may have renamed files after its last record that
    // outlasted it: the newest of them is where the undo stops, since nothing proves them.
    void checkPastRecords(std::uint32_t from) {
        std::optional<std::uint32_t> newest;
        for (std::uint32_t i = from; i < m_plan.names.size(); ++i) {
            setNames(i);
            if (!looksRenamed()) {
                break;
            }
            newest = i;
        }
        if (newest) {
            setNames(*newest);
            stopAt(texts::kRecordLost, m_newPath);
        }
    }

    // The old name free and the new one taken: what a rename by the run leaves.
    bool looksRenamed() { return !m_folder.identify(m_oldName) && m_folder.identify(m_newName); }

    void giveBack(const UndoStep& step) {
        ExpectedFile expected(*step.renamed);
        try {
            m_folder.rename(m_newName, m_oldName, &expected);
            ++m_given;
            if (m_listed != nullptr) {
                m_listed->recordListedRename(m_newName, m_oldName);
            }
            return;
        } catch (const Failure& failure) {
            explain(step, failure);
        }
    }

    // Why the file did not go back, or nothing when it needs not.
    void explain(const UndoStep& step, const Failure& failure) {
        const std::optional<FileIdentity> atOld = m_folder.identify(m_oldName);
        if (sameFile(atOld, step.renamed)) {
            return;  // it has its old name already: given back before, or never renamed
        }
        const std::optional<FileIdentity> atNew = m_folder.identify(m_newName);
        if (!step.certain && !sameFile(atNew, step.renamed)) {
            return;  // its record came before a rename that cannot be shown to have happened
        }
        if (!atNew) {
            stopAt(texts::kRenamedFileGone, m_newPath);
        }
        if (!sameFile(atNew, step.renamed)) {
            stopAt(texts::kNotTheRenamedFile, m_newPath);
        }
        stopAt(atOld ? TextView(texts::kOldNameTaken) : TextView(failure.description()), m_newPath);
    }

    HeldFolder& m_folder;
    UndoJournal& m_run;
    const journal::Plan& m_plan;
    WindowOps* m_listed;
    Text m_oldName, m_newName, m_newPath;
    long long m_given = 0;
};

}  // namespace

void runUndo(WindowOps& window, Files& files, Journal& journal) {
    try {
        const std::unique_ptr<UndoJournal> run = journal.takeUndo();
        if (!run) {
            showStatus(window, texts::kNothingToUndo);
            return;
        }
        showStatus(window, texts::kPleaseWait);
        window.showStatusNow();
        const journal::Plan& plan = run->contents().plan;
        std::unique_ptr<HeldFolder> folder;
        try {
            folder = files.holdFolder(plan.folder, plan.folderIdentity);
        } catch (...) {
            stopAt(describeFailure(std::current_exception()), plan.folder);
        }
        // An undo in the folder the list is of gives the list's files their names back, so a
        // new run over the list renames them again.
        const ListingRecord listed = window.listingRecord();
        WindowOps* const listedWindow =
            listed.folder == plan.folder && sameFolder(listed.identity, plan.folderIdentity)
                ? &window
                : nullptr;
        const long long given = Undo(*folder, *run, listedWindow).giveBack();
        showStatus(window, Text(texts::kUndoDonePrefix) + decimal(given) + texts::kUndoDoneSuffix);
    } catch (...) {
        try {
            showStatus(window, Text(texts::kUndoFailedPrefix) +
                                   describeFailure(std::current_exception()) +
                                   texts::kUndoFailedSuffix);
        } catch (...) {
        }
    }
}

}  // namespace tarvane
