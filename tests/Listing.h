// Reading a whole listing out of any file layer, for the platform tests of every backend.
// Toolkit- and system-neutral: sees the file layer only through the Files interface.
#pragma once

#include <algorithm>
#include <vector>

#include "operations/Search.h"
#include "platform/Files.h"

namespace tarvane {

// Every name of one listing, in the order it yields them; by default with the search's selection.
inline std::vector<Text> listAll(Files& files, TextView folder,
                                 unsigned selection = kSearchSelection) {
    std::vector<Text> names;
    for (Text name = files.startListing(folder, selection); !name.empty();
         name = files.nextName()) {
        names.push_back(name);
    }
    return names;
}

inline std::vector<Text> sorted(std::vector<Text> names) {
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tarvane
