// The window's Tab order as a user walks it, one table for the tests of the Windows and the GTK
// program: both must walk it alike. Toolkit-neutral: the control table only.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "window/Controls.h"

namespace tarvane::taborder {

// Every control that takes the focus, by tab index: the hidden Browse button (11) is passed over,
// the labels never take the focus, and after the last box the walk starts again.
inline constexpr std::array<ControlId, 12> kCycle{
    Txt_Path, Lst_Result,     Btn_Search, Txt_Ext,        Btn_Start,    Btn_About,
    Btn_Exit, Btn_SoftCustom, Opt_AddExt, Opt_ReplaceStr, Txt_Replace1, Txt_Replace2};

static_assert(
    [] {
        for (std::size_t i = 1; i < kCycle.size(); ++i) {
            if (kControls[kCycle[i - 1]].tabIndex >= kControls[kCycle[i]].tabIndex) {
                return false;
            }
        }
        return true;
    }(),
    "the walk follows the control table's tab indices");

// The walk while `chosen` is the chosen option button (-1: none chosen): the group is entered at
// the chosen button alone, so the other one is passed over.
inline std::vector<ControlId> cycle(ControlId chosen) {
    std::vector<ControlId> walk(kCycle.begin(), kCycle.end());
    if (chosen == Opt_AddExt || chosen == Opt_ReplaceStr) {
        const ControlId other = chosen == Opt_AddExt ? Opt_ReplaceStr : Opt_AddExt;
        walk.erase(std::find(walk.begin(), walk.end(), other));
    }
    return walk;
}

// `steps` presses of Tab from `from`, each the control it reaches; Shift+Tab when `backward`.
inline std::vector<ControlId> expectedWalk(ControlId chosen, ControlId from, std::size_t steps,
                                           bool backward = false) {
    std::vector<ControlId> walk = cycle(chosen);
    if (backward) {
        std::reverse(walk.begin(), walk.end());
    }
    auto at = static_cast<std::size_t>(std::find(walk.begin(), walk.end(), from) - walk.begin());
    std::vector<ControlId> reached;
    for (std::size_t step = 0; step < steps; ++step) {
        at = (at + 1) % walk.size();
        reached.push_back(walk[at]);
    }
    return reached;
}

}  // namespace tarvane::taborder
