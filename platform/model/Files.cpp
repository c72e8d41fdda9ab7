// The in-memory file system.
#include "platform/model/Files.h"

#include <algorithm>

#include "base/InPlace.h"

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

void Files::endListing() {
    m_cursor.reset();
}

Text Files::advance() {
    while (m_cursor->next < m_cursor->entries.size()) {
        const File& entry = m_cursor->entries[m_cursor->next++];
        if (entry.name == u"." || entry.name == u"..") {
            continue;
        }
        if (attributes::admits(entry.attributes, m_cursor->selection)) {
            return entry.name;
        }
    }
    m_cursor.reset();  // exhausted: the next call fails until a new start
    return Text();
}

TextView Files::separators() const {
    return m_separator == u'\\' ? kWindowsSeparators : kPosixSeparators;
}

bool Files::validName(TextView name) const {
    return m_separator == u'\\' ? isStorableWindowsName(name) : isEntryName(name);
}

void Files::rename(TextView from, TextView to) {
    m_failures.call(Op::Rename);
    if (from.find(u'\0') != TextView::npos || to.find(u'\0') != TextView::npos) {
        throw Failure(kBadFileName);
    }
    const auto [oldFolder, oldName] = splitPath(from, separators());
    const auto [newFolder, newName] = splitPath(to, separators());
    auto folder = m_folders.find(oldFolder);
    if (folder == m_folders.end()) {
        throw Failure(kFileNotFound);
    }
    std::vector<File>& entries = folder->second;
    auto named = [](TextView name) { return [name](const File& f) { return f.name == name; }; };
    auto source = std::find_if(entries.begin(), entries.end(), named(oldName));
    if (source == entries.end() || (source->attributes & attributes::kDirectory) != 0) {
        throw Failure(kFileNotFound);
    }
    if (newFolder != oldFolder || !validName(newName)) {
        throw Failure(kBadFileName);
    }
    if (std::any_of(entries.begin(), entries.end(), named(newName)) ||
        m_folders.find(Text(to) + m_separator) != m_folders.end()) {
        throw Failure(kFileExists);
    }
    if (source->inUse) {
        throw Failure(kFileInUse);
    }
    source->name = Text(newName);
    m_renames.push_back({Text(from), Text(to)});
}

std::vector<Text> Files::names(TextView folder) const {
    std::vector<Text> result;
    auto it = m_folders.find(folder);
    if (it != m_folders.end()) {
        for (const File& f : it->second) {
            result.push_back(f.name);
        }
    }
    return result;
}

const File* Files::file(TextView path) const {
    // Not a structured binding: clang before 16 (the fuzz build) cannot capture one.
    const PathParts parts = splitPath(path, separators());
    auto it = m_folders.find(parts.folder);
    if (it == m_folders.end()) {
        return nullptr;
    }
    auto f = std::find_if(it->second.begin(), it->second.end(),
                          [&](const File& entry) { return entry.name == parts.name; });
    return f == it->second.end() ? nullptr : &*f;
}

}  // namespace tarvane::model
