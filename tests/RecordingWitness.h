// A rename witness for the platform tests of every backend: records each identity a held folder's
// rename is about to rename, and refuses the rename when asked to. Depends on the file interface
// and base/Failure only.
#pragma once

#include <vector>

#include "base/Failure.h"
#include "platform/Files.h"

namespace tarvane {

struct RecordingWitness final : RenameWitness {
    explicit RecordingWitness(bool refuse = false) : refuse(refuse) {}
    void aboutToRename(const FileIdentity& file) override {
        seen.push_back(file);
        if (refuse) {
            throw Failure(u"refused");
        }
    }
    bool refuse;
    std::vector<FileIdentity> seen;
};

}  // namespace tarvane
