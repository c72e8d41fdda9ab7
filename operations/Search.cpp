// The file search: the folder text made to end in the file system's separator, then listed.
// Failures take one path: "搜索出错！" and an emptied path box.
#include "operations/Search.h"

#include "base/Texts.h"

namespace tarvane {

namespace {

// Releases the cursor when the search leaves it early (closing, a failure) so that no handle
// outlives the click, unless another search has started the cursor anew meanwhile.
class ListingRelease {
  public:
    explicit ListingRelease(FolderListing& listing) : m_listing(listing) {}
    ~ListingRelease() {
        if (m_armed && m_listing.starts() == m_ownStart) {
            try {
                m_listing.end();
            } catch (...) {
            }
        }
    }
    void arm() { m_armed = true, m_ownStart = m_listing.starts(); }
    ListingRelease(const ListingRelease&) = delete;
    ListingRelease& operator=(const ListingRelease&) = delete;

  private:
    FolderListing& m_listing;
    bool m_armed = false;
    std::uint64_t m_ownStart = 0;
};

}  // namespace

void runSearch(WindowOps& window, FolderListing& listing) {
    ListingRelease release(listing);
    try {
        const char16_t separator = listing.separator();
        const Text typed = window.text(TextBox::Path);
        if (typed.empty() || typed.back() != separator) {
            window.setText(TextBox::Path, typed + separator);
        }
        // The path box is read once: every entry is made of the text that was listed, so that a
        // text typed while events run cannot put another folder's text before this one's names.
        const Text folder = window.text(TextBox::Path);
        Text name = listing.start(folder, kSearchSelection);
        release.arm();
        const std::uint64_t ownStart = listing.starts();
        window.clearList();
        window.recordListing({folder, listing.listedFolder()});
        showStatus(window, texts::kSearching);
        while (!name.empty()) {
            window.appendEntry(folder + name);
            window.recordListedName(name);
            if (!window.processPendingEvents()) {
                return;  // the window is closing: no later step may touch a control
            }
            if (listing.starts() != ownStart) {
                // A search that ran inside the events restarted the one cursor and has shown
                // its own complete result; this one has nothing left to report.
                return;
            }
            name = listing.next();
        }
        showStatus(window, Text(texts::kSearchDonePrefix) + decimal(window.entryCount()) +
                               texts::kSearchDoneSuffix);
    } catch (...) {
        showStatus(window, texts::kSearchFailed);
        window.setText(TextBox::Path, Text());
    }
}

}  // namespace tarvane
