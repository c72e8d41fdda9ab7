// The operation mode: the two option buttons set it, "开始操作" dispatches on it.
#include <gtest/gtest.h>

#include "base/Texts.h"
#include "tests/unit/WindowFixture.h"

namespace tarvane {
namespace {

// With every input box empty each operation shows its own first text, so the status line tells
// which one ran: "没有输入后缀名！" for add extension, "没有正确输入！" for replace.
TEST(OperationMode, StartRunsTheOperationOfTheLastOptionClicked) {
    const struct {
        const char* what;
        std::vector<ControlId> clicks;
        OperationMode mode;
        std::vector<Text> shown;  // by two presses of "开始操作"
    } cases[] = {
        {"no option chosen", {}, OperationMode::None, {}},
        {"add extension",
         {Opt_AddExt},
         OperationMode::AddExt,
         {texts::kNoExtension, texts::kNoExtension}},
        {"replace",
         {Opt_ReplaceStr},
         OperationMode::ReplaceStr,
         {texts::kBadInput, texts::kBadInput}},
        {"add extension, then replace",
         {Opt_AddExt, Opt_ReplaceStr},
         OperationMode::ReplaceStr,
         {texts::kBadInput, texts::kBadInput}},
        {"and back to add extension",
         {Opt_AddExt, Opt_ReplaceStr, Opt_AddExt},
         OperationMode::AddExt,
         {texts::kNoExtension, texts::kNoExtension}},
        {"the same option twice",
         {Opt_ReplaceStr, Opt_ReplaceStr},
         OperationMode::ReplaceStr,
         {texts::kBadInput, texts::kBadInput}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelWindow w;
        const auto reads = w.failures.calls(model::Op::GetText);
        for (ControlId option : c.clicks) {
            w.toolkit.click(option);
        }
        // Choosing an option reads and shows nothing.
        EXPECT_EQ(w.window.operationMode(), c.mode);
        EXPECT_TRUE(w.toolkit.control(lbl_State).textHistory.empty());
        EXPECT_EQ(w.failures.calls(model::Op::GetText), reads);

        w.toolkit.click(Btn_Start);
        w.toolkit.click(Btn_Start);  // a run leaves the mode as it was
        EXPECT_EQ(w.toolkit.control(lbl_State).textHistory, c.shown);
        EXPECT_EQ(w.window.operationMode(), c.mode);
        if (c.mode == OperationMode::None) {
            EXPECT_EQ(w.toolkit.control(lbl_State).text, texts::kReady);
            EXPECT_EQ(w.failures.calls(model::Op::GetText), reads);
            EXPECT_EQ(w.failures.calls(model::Op::ItemCount), 0);
        }
    }
}

}  // namespace
}  // namespace tarvane
