// Makes any one operation of the model backend fail on its k-th call, so that a test can drive a
// procedure down each of its failure paths.
#pragma once

#include <map>
#include <string>

#include "base/Failure.h"

namespace tarvane::model {

enum class Op {
    // window
    GetText,
    SetText,
    GetLeft,
    GetWidth,
    SetLeft,
    SetWidth,
    ClearList,
    AppendItem,
    ItemCount,
    GetItem,
    SetItem,
    ProcessEvents,
    ShowHeld,
    // files
    StartListing,
    NextName,
    HoldFolder,
    Rename,
};

class FailureSwitch {
  public:
    // The k-th call (1-based, counted from now) of `op` throws a Failure with `description`.
    void failOn(Op op, int k, std::u16string description = u"模拟的故障") {
        m_armed[op] = Armed{m_calls[op] + k, std::move(description)};
    }
    // Counts one call of `op` and throws if it is the armed one.
    void call(Op op) {
        const long long n = ++m_calls[op];
        auto it = m_armed.find(op);
        if (it != m_armed.end() && it->second.call == n) {
            Failure failure(it->second.description);
            m_armed.erase(it);
            throw failure;
        }
    }
    long long calls(Op op) const {
        auto it = m_calls.find(op);
        return it == m_calls.end() ? 0 : it->second;
    }

  private:
    struct Armed {
        long long call;
        std::u16string description;
    };
    std::map<Op, long long> m_calls;
    std::map<Op, Armed> m_armed;
};

}  // namespace tarvane::model
