// A state folder that refuses every call: the journal of a run over it fails at its first step
// and records nothing, so that a benchmark can time a run without its journal beside one with
// it. Depends on the platform's interface only.
#pragma once

#include "base/Failure.h"
#include "platform/StateStore.h"

namespace tarvane::bench {

class NoStateFolder final : public StateStore {
  public:
    std::vector<StateFileInfo> list() override { throw Failure(texts::kInvalidCallOrArgument); }
    std::unique_ptr<StateFile> create(TextView) override {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    std::unique_ptr<StateFile> open(TextView) override {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    void remove(TextView) override { throw Failure(texts::kInvalidCallOrArgument); }
    std::uint64_t milliseconds() override { return 0; }
};

}  // namespace tarvane::bench
