// The window as the operations see it: exactly the operations their procedures use. No toolkit
// header and no <windows.h> may be included from operations/.
#pragma once

#include "base/Checked16.h"
#include "base/Text.h"
#include "platform/Files.h"

namespace tarvane {

enum class TextBox { Path, Extension, Find, Replacement };

// What the listing that filled the list listed: the folder text every entry begins with, and
// the folder the listing opened (nothing when it opened none, and then it listed no entry).
struct ListingRecord {
    Text folder;
    std::optional<FolderIdentity> identity;
};

class WindowOps {
  public:
    virtual Text text(TextBox box) = 0;
    virtual void setText(TextBox box, TextView text) = 0;

    virtual void clearList() = 0;
    // Fails when the list can take no more entries.
    virtual void appendEntry(TextView text) = 0;
    virtual Int16 entryCount() = 0;
    // Both fail for an index outside 0..count-1 and touch no other entry.
    virtual Text entry(Int16 index) = 0;
    virtual void setEntry(Int16 index, TextView text) = 0;

    // The window's record of the listing that filled the list; a search replaces it when it
    // empties the list for its own entries, then adds each name the listing yields to it.
    virtual void recordListing(ListingRecord record) = 0;
    virtual void recordListedName(TextView name) = 0;
    virtual ListingRecord listingRecord() = 0;
    // Whether the listing of the record yielded `name`, compared exactly, or a run gave a file
    // of the listing that name since: a name that another program created in the folder after
    // the listing, or that a replacement made up, was not.
    virtual bool wasListed(TextView name) = 0;
    // A file renamed by the program (a run, or an undo in the listed folder): when `name` stood
    // for a listed file, `newName` stands for it from now on, and `name`, free now, for nothing.
    virtual void recordListedRename(TextView name, TextView newName) = 0;

    virtual void setStatusText(TextView text) = 0;
    virtual void alignStatusLine() = 0;
    // Puts the status line on the screen now, where the toolkit holds it back, without letting
    // any event run: for a loop that lets none run, so that its first text is seen.
    virtual void showStatusNow() = 0;

    // Lets the waiting events run once. Returns false when the window is closing: the caller
    // then stops at once and touches no control any more.
    virtual bool processPendingEvents() = 0;

  protected:
    ~WindowOps() = default;
};

inline void showStatus(WindowOps& window, TextView text) {
    window.setStatusText(text);
    window.alignStatusLine();
}

}  // namespace tarvane
