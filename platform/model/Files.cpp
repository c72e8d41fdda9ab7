// The in-memory file system.
#include "platform/model/Files.h"

namespace tarvane::model {

void Files::addFolder(Text folderText, std::vector<File> entries) {
    m_folders[std::move(folderText)] = std::move(entries);
}

Text Files::startListing(TextView folder, unsigned selection) {
    m_cursor.reset();
    m_failures.call(Op::StartListing);
    if (folder.find(u'\0') != TextView::npos) {
        throw Failure(kBadFileName);
    }
    auto it = m_folders.find(Text(folder));
    m_cursor = Cursor{it == m_folders.end() ? std::vector<File>{} : it->second, 0, selection};
    return advance();
}

Text Files::nextName() {
    m_failures.call(Op::NextName);
    if (!m_cursor) {
        throw Failure(kInvalidCallOrArgument);
    }
    return advance();
}

void Files::endListing() { m_cursor.reset(); }

Text Files::advance() {
    constexpr unsigned kExcluding =
        attributes::kHidden | attributes::kSystem | attributes::kDirectory;
    while (m_cursor->next < m_cursor->entries.size()) {
        const File& entry = m_cursor->entries[m_cursor->next++];
        if (entry.name == u"." || entry.name == u"..") {
            continue;
        }
        if ((entry.attributes & kExcluding & ~m_cursor->selection) == 0) {
            return entry.name;
        }
    }
    m_cursor.reset();  // exhausted: the next call fails until a new start
    return Text();
}

}  // namespace tarvane::model
