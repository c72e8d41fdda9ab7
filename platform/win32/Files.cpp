// The folder listing over FindFirstFileW/FindNextFileW. A missing folder is an empty listing;
// every other error of the system is a Failure carrying the system's own message.
#include "platform/win32/Files.h"

#include <cwchar>

#include "base/InPlace.h"
#include "platform/win32/Rename.h"
#include "platform/win32/Wide.h"

namespace tarvane::win32 {

namespace {

static_assert(FILE_ATTRIBUTE_READONLY == attributes::kReadOnly &&
                  FILE_ATTRIBUTE_HIDDEN == attributes::kHidden &&
                  FILE_ATTRIBUTE_SYSTEM == attributes::kSystem &&
                  FILE_ATTRIBUTE_DIRECTORY == attributes::kDirectory,
              "the selection uses the system's own attribute bits");

// Under Wine a Unix name may hold "\" ("x\y", "..\victim"), and the listing yields it as it
// is. No Windows path can name such a file: the folder text and the name would read as a path
// into a sub-folder or above the folder, so the entry would name another file. It is left out.
bool holdsSeparator(const wchar_t* name) {
    return std::wcspbrk(name, L"\\/") != nullptr;
}

// Errors that mean "there is no such folder": an empty listing, not a failure. ERROR_DIRECTORY
// comes for a text that names a file.
bool meansNoFolder(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_NO_MORE_FILES || error == ERROR_DIRECTORY;
}

// A folder text that names a file ("C:\a.txt\"): Windows reports ERROR_DIRECTORY, Wine
// ERROR_INVALID_NAME. Both mean the same folder-less text, so both give an empty listing.
bool namesFile(const std::wstring& folder) {
    if (folder.size() < 2 || folder.back() != L'\\') {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(folder.substr(0, folder.size() - 1).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

Text Files::startListing(TextView folder, unsigned selection) {
    // The old listing goes first, so that a start that fails holds nothing.
    m_find.close();
    m_listed.reset();
    const std::wstring folderUnits = widePath(folder);
    const std::wstring pattern = folderUnits + L"*";
    // The folder is opened first and may not be moved or deleted until the listing has opened
    // it too, so that the identity recorded is that of the folder listed.
    const FileHandle listed(openFolder(folder, FILE_SHARE_READ | FILE_SHARE_WRITE));
    WIN32_FIND_DATAW found;
    FindHandle find(FindFirstFileW(pattern.c_str(), &found));
    if (!find) {
        const DWORD error = GetLastError();
        if (meansNoFolder(error) || (error == ERROR_INVALID_NAME && namesFile(folderUnits))) {
            return Text();
        }
        throwSystemFailure(error);
    }
    m_find = std::move(find);
    m_selection = selection;
    if (listed) {
        m_listed = folderIdentity(listed.get());
    }
    return admittedFrom(found);
}

Text Files::nextName() {
    if (!m_find) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    WIN32_FIND_DATAW found;
    return advance(found) ? admittedFrom(found) : Text();
}

void Files::endListing() {
    m_find.close();
}

std::unique_ptr<tarvane::HeldFolder> Files::holdFolder(TextView folder,
                                                       const FolderIdentity& identity) {
    auto held = std::make_unique<HeldFolder>(folder);
    requireListedFolder(held->identity(), identity);
    return held;
}

bool Files::admits(const WIN32_FIND_DATAW& found) const {
    return !isDotOrDotDot(found.cFileName) && !holdsSeparator(found.cFileName) &&
           attributes::admits(found.dwFileAttributes, m_selection);
}

Text Files::admittedFrom(WIN32_FIND_DATAW& found) {
    while (!admits(found)) {
        if (!advance(found)) {
            return Text();
        }
    }
    return textOf(found.cFileName);
}

bool Files::advance(WIN32_FIND_DATAW& found) {
    if (FindNextFileW(m_find.get(), &found)) {
        return true;
    }
    const DWORD error = GetLastError();
    m_find.close();
    if (error != ERROR_NO_MORE_FILES) {
        throwSystemFailure(error);
    }
    return false;
}

}  // namespace tarvane::win32
