// Makes any one operation of the model backend fail on its k-th call, so that a test can drive a
// procedure down each of its failure paths, or runs a test's action there (a kill, a change by
// another program) at that very moment.
#pragma once

#include <functional>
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
    // A rename's own change of the name, after its checks and its witness.
    RenameCommit,
    IdentifyFile,
    FlushFolder,
    // the state folder
    StateList,
    StateCreate,
    StateOpen,
    StateRemove,
    StateRead,
    StateWrite,
    StateExtend,
    StateMap,
    StateFlush,
    StateLock,
};

class FailureSwitch {
  public:
    // The k-th call (1-based, counted from now) of `op` throws a Failure with `description`.
    void failOn(Op op, int k, std::u16string description = u"模拟的故障") {
        m_armed[op] = Armed{m_calls[op] + k, std::move(description)};
    }
    // The k-th call (1-based, counted from now) of `op` runs `action` first, which may throw
    // in place of the call; one action per operation.
    void runOn(Op op, long long k, std::function<void()> action) {
        m_actions[op] = Action{m_calls[op] + k, std::move(action)};
    }
    // The process that makes the calls is gone (killed): every call fails until resume().
    void halt() { m_halted = true; }
    void resume() { m_halted = false; }

    // Counts one call of `op` and throws if it is the armed one.
    void call(Op op) {
        if (m_halted) {
            throw Failure(u"进程已结束");
        }
        const long long n = ++m_calls[op];
        if (auto action = m_actions.find(op);
            action != m_actions.end() && action->second.call == n) {
            const std::function<void()> run = std::move(action->second.run);
            m_actions.erase(action);
            run();
        }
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
    struct Action {
        long long call;
        std::function<void()> run;
    };
    std::map<Op, long long> m_calls;
    std::map<Op, Armed> m_armed;
    std::map<Op, Action> m_actions;
    bool m_halted = false;
};

}  // namespace tarvane::model
