// Do_ReplaceStr on the in-memory backend: the step table with a failure at each step, the
// progress texts, events inside the loop (edits, nested runs, a list that changes, closing).
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "base/Texts.h"
#include "operations/ReplaceStr.h"
#include "tests/unit/WindowFixture.h"

namespace tarvane {
namespace {

using Steps = std::vector<int>;
using Texts = std::vector<Text>;

Text progress(int index, int count) {
    return Text(u"请稍后...(") + decimal(index) + u"/" + decimal(count) + u")";
}
Text report(TextView description) {
    return Text(u"操作出错！(") + Text(description) + u")";
}

const Text kP = texts::kPleaseWait;
const Text kDone = texts::kOperationDone;
const Text kBad = texts::kBadInput;
const Text kSimulated = report(u"模拟的故障");

// Records every step it runs and can fail one of them before its body runs, at its n-th turn;
// this reaches step 13, whose only failure (an overflow) no list can provoke.
class TracingRun : public ReplaceStrRun {
  public:
    using ReplaceStrRun::ReplaceStrRun;
    Steps steps;
    int failStep = 0;
    int failTurn = 1;

  protected:
    Outcome runStep(int step) override {
        steps.push_back(step);
        if (step == failStep && --failTurn == 0) {
            throw Failure(u"模拟的故障");
        }
        return ReplaceStrRun::runStep(step);
    }
};

class ReplaceStr : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        toolkit.click(Opt_ReplaceStr);
    }
    void typeTexts(TextView find, TextView replacement) {
        toolkit.type(Txt_Replace1, find);
        toolkit.type(Txt_Replace2, replacement);
    }
    void run(TextView find, TextView replacement) {
        typeTexts(find, replacement);
        toolkit.click(Btn_Start);
    }
};

TEST_F(ReplaceStr, AFailureAtEachStepContinuesWhereTheTableSays) {
    const Steps body = {7, 8, 9, 10, 11, 12, 13};
    auto join = [](std::initializer_list<Steps> parts) {
        Steps all;
        for (const Steps& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    const Steps all = join({{1, 4, 5, 6}, body, body, {14, 15}});
    const Steps once = join({{1, 4, 5, 6}, body, {14, 15}});
    const Text a1 = u"C:\\D\\a1", a2 = u"C:\\D\\a2", b1 = u"C:\\D\\b1", b2 = u"C:\\D\\b2";
    const Texts p01 = {progress(0, 2), progress(1, 2)};

    const struct {
        int step;  // 0: no step fails
        const char16_t* find;
        model::Op op;
        int call;  // the op's failing call; 0: the step itself fails (through TracingRun)
        Steps steps;
        Texts shown;
        Texts entries;
    } cases[] = {
        {0, u"a", model::Op::GetText, 0, all, {kP, p01[0], p01[1], kDone}, {b1, b2}},
        {1, u"a", model::Op::GetText, 1, {1, 2, 3}, {kSimulated, kBad}, {a1, a2}},
        {2, u"", model::Op::SetText, 1, {1, 2, 3}, {kSimulated}, {a1, a2}},
        {3, u"", model::Op::GetWidth, 1, {1, 2, 3}, {kBad, kSimulated}, {a1, a2}},
        {4, u"a", model::Op::SetText, 1, all, {kSimulated, p01[0], p01[1], kDone}, {b1, b2}},
        {5, u"a", model::Op::GetWidth, 1, all, {kP, kSimulated, p01[0], p01[1], kDone}, {b1, b2}},
        // Index and bound stay 0: the body runs once, for the first entry.
        {6, u"a", model::Op::ItemCount, 1, once, {kP, kSimulated, p01[0], kDone}, {b1, a2}},
        // An entry that could not be read keeps its text: neither the empty working text of a
        // new run nor the previous entry's new text is written into it.
        {7, u"a", model::Op::GetItem, 1, all, {kP, kSimulated, p01[0], p01[1], kDone}, {a1, b2}},
        {7, u"a", model::Op::GetItem, 2, all, {kP, p01[0], kSimulated, p01[1], kDone}, {b1, a2}},
        // The entry keeps its text; the next one is handled normally.
        {8, u"a", model::Op::GetText, 3, all, {kP, kSimulated, p01[0], p01[1], kDone}, {a1, b2}},
        {9, u"a", model::Op::ItemCount, 3, all, {kP, kSimulated, p01[1], kDone}, {b1, b2}},
        {10, u"a", model::Op::GetWidth, 3, all, {kP, p01[0], kSimulated, p01[1], kDone}, {b1, b2}},
        {11, u"a", model::Op::SetItem, 1, all, {kP, p01[0], kSimulated, p01[1], kDone}, {a1, b2}},
        {12,
         u"a",
         model::Op::ProcessEvents,
         1,
         all,
         {kP, p01[0], kSimulated, p01[1], kDone},
         {b1, b2}},
        {13, u"a", model::Op::GetText, 0, once, {kP, p01[0], kSimulated, kDone}, {b1, a2}},
        {14, u"a", model::Op::SetText, 4, all, {kP, p01[0], p01[1], kSimulated}, {b1, b2}},
        {15, u"a", model::Op::GetWidth, 7, all, {kP, p01[0], p01[1], kDone, kSimulated}, {b1, b2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "failing step " << c.step);
        fillList({a1, a2});
        typeTexts(c.find, u"b");
        TracingRun run(main, u'\\');
        if (c.call > 0) {
            failures.failOn(c.op, c.call);
        } else {
            run.failStep = c.step;
        }
        const auto before = statusHistory().size();
        run.run();
        EXPECT_EQ(run.steps, c.steps);
        EXPECT_EQ(statusSince(before), c.shown);
        EXPECT_EQ(entries(), c.entries);
        expectStatusAligned();
    }
}

TEST_F(ReplaceStr, AReportThatFailsItselfIsDroppedAndTheRunGoesOn) {
    const struct {
        const char* what;
        model::Op reportOp;
        int call;
        Texts shown;
    } cases[] = {
        // SetText: step 4, step 9, then the report of step 11.
        {"its text", model::Op::SetText, 3, {kP, progress(0, 2), progress(1, 2), kDone}},
        // GetWidth: two at step 5, two at step 10, then the report's alignment.
        {"its alignment",
         model::Op::GetWidth,
         5,
         {kP, progress(0, 2), kSimulated, progress(1, 2), kDone}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fillList({u"C:\\D\\a1", u"C:\\D\\a2"});
        failures.failOn(model::Op::SetItem, 1);
        failures.failOn(c.reportOp, c.call);
        const auto before = statusHistory().size();
        run(u"a", u"b");
        EXPECT_EQ(statusSince(before), c.shown);
        EXPECT_EQ(entries(), (Texts{u"C:\\D\\a1", u"C:\\D\\b2"}));
        expectStatusAligned();
    }
}

TEST_F(ReplaceStr, AnEmptyFindOrReplacementTextIsRejectedBeforeTheListIsRead) {
    const struct {
        const char16_t* find;
        const char16_t* replacement;
    } cases[] = {{u"", u"x"}, {u"a", u""}, {u"", u""}};
    for (const Texts& list : {Texts{}, Texts{u"C:\\D\\a"}}) {
        for (const auto& c : cases) {
            fillList(list);
            const auto counts = failures.calls(model::Op::ItemCount);
            const auto before = statusHistory().size();
            run(c.find, c.replacement);
            EXPECT_EQ(statusSince(before), Texts{kBad});
            expectStatusAligned();
            EXPECT_EQ(failures.calls(model::Op::ItemCount), counts);
            EXPECT_EQ(failures.calls(model::Op::GetItem), 0);
            EXPECT_EQ(failures.calls(model::Op::SetItem), 0);
            EXPECT_EQ(entries(), list);
        }
    }
    // Blanks are text.
    fillList({u"C:\\D\\a b"});
    run(u" ", u" ");
    EXPECT_EQ(status(), kDone);
}

TEST_F(ReplaceStr, AnEmptyListShowsPleaseWaitThenDone) {
    const auto before = statusHistory().size();
    run(u"a", u"b");
    EXPECT_EQ(statusSince(before), (Texts{kP, kDone}));
    EXPECT_EQ(failures.calls(model::Op::GetItem), 0);
    expectStatusAligned();
}

TEST_F(ReplaceStr, WritesEachEntryBackBeforeEventsRunAndShowsItsProgress) {
    fillList({u"C:\\D\\a1", u"C:\\D\\a2", u"C:\\D\\a3"});
    std::vector<Texts> seen;
    for (int pump = 1; pump <= 3; ++pump) {
        toolkit.postAtPump(pump, [&] {
            seen.push_back(entries());
            expectStatusAligned();
        });
    }
    const auto before = statusHistory().size();
    run(u"a", u"b");
    EXPECT_EQ(statusSince(before),
              (Texts{kP, progress(0, 3), progress(1, 3), progress(2, 3), kDone}));
    EXPECT_EQ(seen, (std::vector<Texts>{{u"C:\\D\\b1", u"C:\\D\\a2", u"C:\\D\\a3"},
                                        {u"C:\\D\\b1", u"C:\\D\\b2", u"C:\\D\\a3"},
                                        {u"C:\\D\\b1", u"C:\\D\\b2", u"C:\\D\\b3"}}));
    EXPECT_EQ(entries(), seen.back());
    EXPECT_EQ(failures.calls(model::Op::Rename), 0);
    expectStatusAligned();
}

TEST_F(ReplaceStr, ReplacesInTheFileNameAndKeepsTheFolderPart) {
    fillList({u"C:\\aa\\aa.txt", u"C:\\a\\5", u"noslash-a"});
    run(u"a", u"b");
    EXPECT_EQ(entries(), (Texts{u"C:\\aa\\bb.txt", u"C:\\a\\5", u"noslbsh-b"}));
    run(u"5", u"6");
    EXPECT_EQ(entries(), (Texts{u"C:\\aa\\bb.txt", u"C:\\a\\6", u"noslbsh-b"}));
    EXPECT_EQ(status(), kDone);
}

// A replacement that would make an entry longer than the longest path fails that entry's step
// 8: reported, the entry kept, the run goes on.
TEST_F(ReplaceStr, AnEntryThatWouldGrowPastTheLongestPathIsAFailingStep) {
    fillList({u"C:\\D\\aa", u"C:\\D\\b"});
    const auto before = statusHistory().size();
    run(u"a", Text(20000, u'x'));
    EXPECT_EQ(statusSince(before), (Texts{kP, Text(u"操作出错！(") + texts::kPathTooLong + u")",
                                          progress(0, 2), progress(1, 2), kDone}));
    EXPECT_EQ(entries(), (Texts{u"C:\\D\\aa", u"C:\\D\\b"}));
}

TEST_F(ReplaceStr, TextsEditedDuringTheLoopApplyFromTheNextEntryWithoutATest) {
    const struct {
        const char* what;
        ControlId box;
        const char16_t* edit;
        Texts entries;
    } cases[] = {
        {"a new replacement", Txt_Replace2, u"c", {u"C:\\D\\b1", u"C:\\D\\c2", u"C:\\D\\c3"}},
        {"an emptied replacement removes",
         Txt_Replace2,
         u"",
         {u"C:\\D\\b1", u"C:\\D\\2", u"C:\\D\\3"}},
        {"an emptied find replaces nothing",
         Txt_Replace1,
         u"",
         {u"C:\\D\\b1", u"C:\\D\\a2", u"C:\\D\\a3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fillList({u"C:\\D\\a1", u"C:\\D\\a2", u"C:\\D\\a3"});
        toolkit.postAtPump(1, [&] { toolkit.type(c.box, c.edit); });
        run(u"a", u"b");
        EXPECT_EQ(entries(), c.entries);
        EXPECT_EQ(status(), kDone);
    }
}

TEST_F(ReplaceStr, ARunStartedFromStep12HasItsOwnIndexAndBound) {
    // "a" -> "aa" doubles on every pass, so the texts show which run handled which entry.
    fillList({u"C:\\D\\a", u"C:\\E\\a"});
    toolkit.postAtPump(1, [&] { toolkit.click(Btn_Start); });
    const auto before = statusHistory().size();
    run(u"a", u"aa");
    EXPECT_EQ(entries(), (Texts{u"C:\\D\\aaaa", u"C:\\E\\aaaa"}));
    EXPECT_EQ(statusSince(before), (Texts{kP, progress(0, 2),                         // outer
                                          kP, progress(0, 2), progress(1, 2), kDone,  // nested
                                          progress(1, 2), kDone}));                   // outer
}

TEST_F(ReplaceStr, AListThatChangedDuringStep12IsUsedAsItIsUpToTheOldBound) {
    files.addFolder(u"C:\\One\\", plainFiles({u"a9"}));
    files.addFolder(u"C:\\Three\\", plainFiles({u"a7", u"a8", u"a9"}));
    const Text outOfRange = report(u"下标越界");
    const struct {
        const char* what;
        Texts list;
        const char16_t* nestedSearch;
        Texts entries;
        Texts shownAfterNested;
    } cases[] = {
        // Indices 1 and 2 lie beyond the end now: their reads fail and nothing is written for
        // them, so no other entry is touched; the progress shows the new count.
        {"shrank",
         {u"C:\\D\\a1", u"C:\\D\\a2", u"C:\\D\\a3"},
         u"C:\\One",
         {u"C:\\One\\a9"},
         {outOfRange, progress(1, 1), outOfRange, progress(2, 1), kDone}},
        // The run stops at the bound it took before the list grew.
        {"grew",
         {u"C:\\D\\a1", u"C:\\D\\a2"},
         u"C:\\Three",
         {u"C:\\Three\\a7", u"C:\\Three\\b8", u"C:\\Three\\a9"},
         {progress(1, 3), kDone}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fillList(c.list);
        toolkit.postAtPump(1, [&] { search(c.nestedSearch); });
        run(u"a", u"b");
        EXPECT_EQ(entries(), c.entries);
        const Texts& history = statusHistory();
        const auto nestedDone =
            std::find(history.rbegin(), history.rend(),
                      Text(u"搜索完成！共") + decimal(c.entries.size()) + u"个项目");
        ASSERT_NE(nestedDone, history.rend());
        EXPECT_EQ(Texts(nestedDone.base(), history.end()), c.shownAfterNested);
    }
}

TEST_F(ReplaceStr, ClosingDuringStep12StopsTheRunAndNothingTouchesTheClosedWindow) {
    enum How { ExitButton, CloseBox, InsideANestedRun };
    for (How how : {ExitButton, CloseBox, InsideANestedRun}) {
        SCOPED_TRACE(how);
        ModelWindow w;
        w.window.appendEntry(u"C:\\D\\a1");
        w.window.appendEntry(u"C:\\D\\a2");
        w.window.appendEntry(u"C:\\D\\a3");
        w.toolkit.click(Opt_ReplaceStr);
        w.toolkit.type(Txt_Replace1, u"a");
        w.toolkit.type(Txt_Replace2, u"b");
        auto close = [&] {
            how == ExitButton ? w.toolkit.click(Btn_Exit) : w.toolkit.closeBox();
            w.toolkit.click(Btn_Start);  // arrives after the close: must not run
        };
        if (how == InsideANestedRun) {
            w.toolkit.postAtPump(1, [&] { w.toolkit.click(Btn_Start); });
            w.toolkit.postAtPump(2, close);  // the nested run's first step 12
        } else {
            w.toolkit.postAtPump(1, close);
        }
        w.toolkit.click(Btn_Start);
        EXPECT_TRUE(w.toolkit.destroyed());
        EXPECT_TRUE(w.window.closed());
        EXPECT_EQ(w.toolkit.touchesAfterDestroy(), 0);
        EXPECT_EQ(w.toolkit.control(Lst_Result).items,
                  (Texts{u"C:\\D\\b1", u"C:\\D\\a2", u"C:\\D\\a3"}));
        EXPECT_EQ(w.toolkit.control(lbl_State).text, progress(0, 3));
        EXPECT_EQ(w.failures.calls(model::Op::GetItem), how == InsideANestedRun ? 2 : 1);
    }
}

// 32,767 entries, the most the list holds: the last progress text is 32766/32767, and the work
// per entry is the steps' own (one read, one write, three counts, one pump), never a pass over
// the list.
TEST_F(ReplaceStr, AFullListCostsAFixedNumberOfListCallsPerEntry) {
    constexpr int kFull = 32767;
    for (int i = 0; i < kFull; ++i) {
        main.appendEntry(u"C:\\D\\a" + decimal(i));
    }
    const auto counts = failures.calls(model::Op::ItemCount);
    run(u"a", u"b");
    EXPECT_EQ(entries().back(), u"C:\\D\\b32766");
    EXPECT_EQ(statusHistory().end()[-2], progress(kFull - 1, kFull));
    EXPECT_EQ(status(), kDone);
    EXPECT_EQ(failures.calls(model::Op::GetItem), kFull);
    EXPECT_EQ(failures.calls(model::Op::SetItem), kFull);
    EXPECT_EQ(failures.calls(model::Op::ItemCount) - counts, 1 + 3 * kFull);
    EXPECT_EQ(failures.calls(model::Op::ProcessEvents), kFull);
}

TEST(ReplaceStrFailure, DescribesEachKindOfFailureInShortChinese) {
    auto describe = [](auto&& thrower) {
        try {
            thrower();
        } catch (...) {
            return describeFailure(std::current_exception());
        }
        return Text(u"nothing thrown");
    };
    EXPECT_EQ(describe([] { throw Failure(u"系统找不到指定的文件。"); }),
              u"系统找不到指定的文件。");
    EXPECT_EQ(describe([] { add16(32767, 1); }), u"溢出");
    EXPECT_EQ(describe([] { throw std::bad_alloc(); }), u"内存不足");
    EXPECT_EQ(describe([] { throw std::out_of_range("x"); }), u"下标越界");
    EXPECT_EQ(describe([] { throw std::runtime_error("x"); }), u"无效的过程调用或参数");
}

}  // namespace
}  // namespace tarvane
