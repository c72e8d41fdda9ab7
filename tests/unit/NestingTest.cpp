// The count of nested scopes: which ends of a scope run the outermost-ended action, and what the
// count says meanwhile.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Nesting.h"

namespace tarvane {
namespace {

TEST(Nesting, OnlyTheOutermostScopesEndRunsTheActionOutsideEveryScope) {
    // A script of scopes begun "(" and ended ")"; the trace has, after each step, 1 when a scope
    // is inside and 0 when none is, and "!" with the same digit each time the action runs. Scopes
    // still open when the script stops end then, innermost first (`atEnd`).
    const struct {
        const char* script;
        const char* trace;
        const char* atEnd;
    } cases[] = {
        {"", "", ""},
        {"()", "1!00", ""},
        {"(())", "111!00", ""},
        {"((()))", "11111!00", ""},
        {"()()", "1!001!00", ""},
        {"(()())", "11111!00", ""},
        {"(()(()))", "1111111!00", ""},
        {"(", "1", "!0"},
        {"()((()", "1!001111", "!0"},
    };
    for (const auto& c : cases) {
        std::string trace;
        Nesting nesting([&] { trace += nesting.inside() ? "!1" : "!0"; });
        {
            std::vector<std::unique_ptr<Nesting::Scope>> open;
            for (const char* step = c.script; *step != '\0'; ++step) {
                if (*step == '(') {
                    open.push_back(std::make_unique<Nesting::Scope>(nesting));
                } else {
                    open.pop_back();
                }
                trace += nesting.inside() ? '1' : '0';
            }
            EXPECT_EQ(trace, c.trace) << c.script;
            trace.clear();
            while (!open.empty()) {
                open.pop_back();
            }
        }
        EXPECT_EQ(trace, c.atEnd) << c.script;
    }
}

}  // namespace
}  // namespace tarvane
