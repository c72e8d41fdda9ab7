// The in-memory file system.
#include "platform/model/Files.h"

#include <algorithm>

#include "base/InPlace.h"

namespace tarvane::model {

namespace {
// Models folders in memory in two steps: a folder's text leads to an id, and the id to the folder
// with its entries. A held folder keeps the id, so it goes on working on the same folder when the
// text is moved, exchanged or given to a new one. Listing, holding, renaming, identifying and
// flushing first report to the failure switch, which can make them throw; the functions that set
// up, change or inspect the tree directly do not. A listing runs from startListing through
// nextName on a copy of the entries.
constexpr std::uint64_t kVolume = 1;
}

// A folder of the model held by its identity; its renames are the model's own.
class HeldFolder final : public tarvane::HeldFolder {
  public:
    HeldFolder(Files& files, std::uint64_t id, Text folder)
        : m_files(files), m_id(id), m_folder(std::move(folder)) {
        // Counts the holds alive; the destructor takes this one off again, so the Files object
        // must outlive it.
        ++m_files.m_held;
    }
    ~HeldFolder() override { --m_files.m_held; }
    // A copy would be taken off the count without ever having been added.
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    void rename(TextView name, TextView newName, RenameWitness* witness = nullptr) override {
        m_files.rename(m_id, m_folder, name, newName, witness);
    }
    std::optional<FileIdentity> identify(TextView name) override {
        return m_files.identify(m_id, name);
    }
    // There is nothing to write out in memory: the call only counts, and fails when the switch
    // says so.
    void flush() override { m_files.m_failures.call(Op::FlushFolder); }

  private:
    Files& m_files;
    std::uint64_t m_id;
    Text m_folder;
};

void Files::addFolder(Text folderText, std::vector<File> entries) {
    for (File& entry : entries) {
        // Id 0 asks for a fresh one; a given id is kept.
        if (entry.id == 0) {
            entry.id = m_nextFileId++;
        }
    }
    const std::uint64_t id = m_nextId++;
    // The new id also serves as the folder's number and birth, so its identity differs from that
    // of folders added before.
    m_folders[id] = Folder{id, std::move(entries), id, static_cast<std::int64_t>(id)};
    // A folder that had this text before loses it but stays in m_folders, where a hold still finds
    // it by id.
    m_texts[std::move(folderText)] = id;
}

void Files::remakeFolder(TextView folderText, std::vector<File> entries) {
    const Folder* removed = folderAt(folderText);
    // Read before addFolder, which points the text at the new folder.
    const std::uint64_t number = removed == nullptr ? 0 : removed->number;
    addFolder(Text(folderText), std::move(entries));
    if (number != 0) {
        // The new folder takes over the old number but keeps its own birth: if number 3 is remade
        // under id 5, the identity has number 3 and birth 5, and only the birth tells the two
        // apart.
        m_folders.at(m_texts.find(folderText)->second).number = number;
    }
}

FolderIdentity Files::identityOf(const Folder& folder) {
    return {kVolume, folder.number, folder.birth, 0};
}

void Files::exchangeFolders(TextView first, TextView second) {
    const auto a = m_texts.find(first);
    const auto b = m_texts.find(second);
    // The ids are copied out because the erasing below ends the iterators. A text that leads
    // nowhere passes that on, so with one folder missing the exchange is a move.
    const std::optional<std::uint64_t> idA =
        a == m_texts.end() ? std::nullopt : std::optional(a->second);
    const std::optional<std::uint64_t> idB =
        b == m_texts.end() ? std::nullopt : std::optional(b->second);
    m_texts.erase(Text(first));
    m_texts.erase(Text(second));
    if (idB) {
        m_texts[Text(first)] = *idB;
    }
    if (idA) {
        m_texts[Text(second)] = *idA;
    }
}

Files::Folder* Files::folderAt(TextView text) {
    const auto it = m_texts.find(text);
    return it == m_texts.end() ? nullptr : &m_folders.at(it->second);
}

const Files::Folder* Files::folderAt(TextView text) const {
    const auto it = m_texts.find(text);
    return it == m_texts.end() ? nullptr : &m_folders.at(it->second);
}

Text Files::startListing(TextView folder, unsigned selection) {
    // Before the failure switch, so that a start that fails leaves no older listing for nextName
    // to go on with.
    m_cursor.reset();
    m_failures.call(Op::StartListing);
    if (folder.find(u'\0') != TextView::npos) {
        throw Failure(texts::kBadFileName);
    }
    const Folder* listed = folderAt(folder);
    m_listed = listed == nullptr ? std::nullopt : std::optional(identityOf(*listed));
    // The entries are copied, so later changes to the folder do not show in this listing. A
    // missing folder lists as an empty one.
    m_cursor = Cursor{listed == nullptr ? std::vector<File>{} : listed->entries, 0, selection};
    return advance();
}

Text Files::nextName() {
    m_failures.call(Op::NextName);
    if (!m_cursor) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    return advance();
}

void Files::endListing() {
    m_cursor.reset();
}

Text Files::advance() {
    while (m_cursor->next < m_cursor->entries.size()) {
        // The position moves on before the entry is judged, so a skipped entry is not met again.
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

std::unique_ptr<tarvane::HeldFolder> Files::holdFolder(TextView folder,
                                                       const FolderIdentity& identity) {
    m_failures.call(Op::HoldFolder);
    const Folder* named = folderAt(folder);
    if (named == nullptr) {
        throw Failure(kFileNotFound);
    }
    // The text may lead to another folder by now, so the identity of the one found goes in beside
    // the one the caller expects, before a hold is made.
    requireListedFolder(identityOf(*named), identity);
    return std::make_unique<HeldFolder>(*this, named->id, Text(folder));
}

void Files::rename(std::uint64_t id, const Text& heldAs, TextView name, TextView newName,
                   RenameWitness* witness) {
    m_failures.call(Op::Rename);
    // The storable-name rule applies to the new name alone, and only with the backslash as
    // separator.
    if (!isPlainName(name, separators()) || !isPlainName(newName, separators()) ||
        (m_separator == u'\\' && !isStorableWindowsName(newName))) {
        throw Failure(texts::kBadFileName);
    }
    const auto folder = m_folders.find(id);
    if (folder == m_folders.end()) {
        throw Failure(kFileNotFound);
    }
    std::vector<File>& entries = folder->second.entries;
    auto named = [](TextView wanted) {
        return [wanted](const File& f) { return f.name == wanted; };
    };
    auto source = std::find_if(entries.begin(), entries.end(), named(name));
    // A directory counts as not found: only files are renamed here.
    if (source == entries.end() || (source->attributes & attributes::kDirectory) != 0) {
        throw Failure(kFileNotFound);
    }
    // Directories count too, and so does the source itself: renaming a file to its own name fails
    // as existing.
    if (std::any_of(entries.begin(), entries.end(), named(newName))) {
        throw Failure(kFileExists);
    }
    if (source->inUse) {
        throw Failure(kFileInUse);
    }
    // The witness runs once the checks have passed and before the name changes; if it throws, the
    // file keeps its name.
    if (witness != nullptr) {
        witness->aboutToRename({kVolume, source->id, source->birth});
    }
    // A failure here comes after the witness was told but leaves the name as it was and records no
    // rename.
    m_failures.call(Op::RenameCommit);
    source->name = Text(newName);
    // Recorded under the text the folder was held by, even if it has moved since.
    m_renames.push_back({heldAs + Text(name), heldAs + Text(newName)});
}

std::optional<FileIdentity> Files::identify(std::uint64_t id, TextView name) {
    m_failures.call(Op::IdentifyFile);
    if (!isPlainName(name, separators())) {
        throw Failure(texts::kBadFileName);
    }
    const auto folder = m_folders.find(id);
    if (folder == m_folders.end()) {
        throw Failure(kFileNotFound);
    }
    for (const File& f : folder->second.entries) {
        // Directories are identified as well. A missing name gives no value, while a missing
        // folder throws.
        if (f.name == name) {
            return FileIdentity{kVolume, f.id, f.birth};
        }
    }
    return std::nullopt;
}

Files::Folder* Files::folderOf(TextView path, TextView* name) {
    const PathParts parts = splitPath(path, separators());
    *name = parts.name;
    return folderAt(parts.folder);
}

// Changes the name directly: no checks on the new one, no witness and no entry in m_renames. Id
// and birth stay, so the file keeps its identity.
void Files::renameFile(TextView path, TextView newName) {
    TextView name;
    Folder* folder = folderOf(path, &name);
    auto f = folder == nullptr
                 ? std::vector<File>::iterator()
                 : std::find_if(folder->entries.begin(), folder->entries.end(),
                                [&](const File& entry) { return entry.name == name; });
    // The folder is tested first, since without one the iterator belongs to no vector and must not
    // be compared.
    if (folder == nullptr || f == folder->entries.end()) {
        throw Failure(kFileNotFound);
    }
    f->name = Text(newName);
}

void Files::removeFile(TextView path) {
    TextView name;
    Folder* folder = folderOf(path, &name);
    // erase_if gives the number removed, so 0 means there was no such file.
    if (folder == nullptr || std::erase_if(folder->entries, [&](const File& entry) {
                                 return entry.name == name;
                             }) == 0) {
        throw Failure(kFileNotFound);
    }
}

void Files::addFile(TextView folderText, File file) {
    Folder* folder = folderAt(folderText);
    if (folder == nullptr) {
        throw Failure(kFileNotFound);
    }
    if (file.id == 0) {
        file.id = m_nextFileId++;
    }
    folder->entries.push_back(std::move(file));
}

void Files::moveFolder(TextView from, TextView to) {
    const auto found = m_texts.find(from);
    if (found == m_texts.end()) {
        throw Failure(kFileNotFound);
    }
    // Saved before the erase, which ends the iterator.
    const std::uint64_t id = found->second;
    m_texts.erase(found);
    m_texts[Text(to)] = id;
}

std::map<Text, std::vector<File>> Files::tree() const {
    std::map<Text, std::vector<File>> result;
    // Goes by the texts, so a folder that has lost its text is left out.
    for (const auto& [text, id] : m_texts) {
        result[text] = m_folders.at(id).entries;
    }
    return result;
}

std::vector<Text> Files::names(TextView folder) const {
    std::vector<Text> result;
    // A missing folder gives the same empty list as an empty one.
    if (const Folder* found = folderAt(folder)) {
        for (const File& f : found->entries) {
            result.push_back(f.name);
        }
    }
    return result;
}

const File* Files::file(TextView path) const {
    // Not a structured binding: clang before 16 (the fuzz build) cannot capture one.
    const PathParts parts = splitPath(path, separators());
    const Folder* found = folderAt(parts.folder);
    if (found == nullptr) {
        return nullptr;
    }
    auto f = std::find_if(found->entries.begin(), found->entries.end(),
                          [&](const File& entry) { return entry.name == parts.name; });
    // Points into the folder's vector: adding or removing entries there can leave it dangling.
    return f == found->entries.end() ? nullptr : &*f;
}

}  // namespace tarvane::model
