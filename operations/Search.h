// The file search behind "开始搜索": lists one folder into the result list, one full path per
// file, processing events after each entry. Sees only WindowOps and the folder listing.
#pragma once

#include "operations/FolderListing.h"
#include "operations/WindowOps.h"

namespace tarvane {

// Read-only, hidden and system files besides plain ones; never folders.
inline constexpr unsigned kSearchSelection =
    attributes::kReadOnly | attributes::kHidden | attributes::kSystem;

void runSearch(WindowOps& window, FolderListing& listing);

}  // namespace tarvane
