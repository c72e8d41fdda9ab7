// The clock tick and the two web links on a started window with a test clock and a test shell.
#include <gtest/gtest.h>

#include "platform/model/Clock.h"
#include "platform/model/Shell.h"
#include "tests/unit/WindowFixture.h"
#include "window/Clock.h"
#include "window/Links.h"
#include "window/Pages.h"

namespace tarvane {
namespace {

using ClockLinks = WindowFixture;

// The time text here has a blank of its own, which shows that the label joins the two readings
// with one space and does not take them apart. Date and time are separate readings, so their order
// is checked too.
TEST_F(ClockLinks, TheClockShowsDateSpaceTimeReadDateFirst) {
    clock.set(u"2024/5/6", u"星期一 7:08:09");
    showClock(toolkit, clock);
    EXPECT_EQ(control(lbl_Date_Time).text, u"2024/5/6 星期一 7:08:09");
    EXPECT_EQ(clock.readings(),
              (std::vector{model::Clock::Reading::Date, model::Clock::Reading::Time}));
    // The label sizes itself to the new text and keeps its place.
    EXPECT_EQ(control(lbl_Date_Time).width, model::Toolkit::textWidth(u"2024/5/6 星期一 7:08:09"));
    EXPECT_EQ(control(lbl_Date_Time).left, 120.0f);
    EXPECT_EQ(status(), u"准备就绪");
}

// The history records each assignment, so two ticks within the same second leave two equal
// entries. Skipping an unchanged text would leave two entries here instead of three.
TEST_F(ClockLinks, EveryTickSetsTheTextAlsoWhenItIsUnchanged) {
    showClock(toolkit, clock);
    showClock(toolkit, clock);
    clock.set(u"2024/5/6", u"7:08:10");
    showClock(toolkit, clock);
    const auto& history = control(lbl_Date_Time).textHistory;
    EXPECT_EQ(history,
              (std::vector<Text>{u"2024/5/6 7:08:09", u"2024/5/6 7:08:09", u"2024/5/6 7:08:10"}));
}

TEST_F(ClockLinks, AboutSetsTheAuthorLineBeforeItOpensTheAuthorPage) {
    Text statusAtRequest;
    float leftAtRequest = 0;
    // The callback runs while the shell is being asked, so it captures the status line as it
    // stands at that moment. Checking after the call could not tell which came first.
    shell.onOpen = [&](const model::OpenRequest&) {
        statusAtRequest = status();
        leftAtRequest = control(lbl_State).left;
    };
    showAuthor(main, toolkit, shell);
    EXPECT_EQ(statusAtRequest, u"作者：Morvek");
    EXPECT_EQ(leftAtRequest, 9855.0f - model::Toolkit::textWidth(u"作者：Morvek"));
    // The size must be asserted before indexing, as reading a missing request would be undefined.
    ASSERT_EQ(shell.requests().size(), 1u);
    const model::OpenRequest& r = shell.requests()[0];
    EXPECT_EQ(r.owner, model::Toolkit::kHandle);
    EXPECT_EQ(r.verb, u"open");
    EXPECT_EQ(r.address, AuthorPageAddress);
    EXPECT_EQ(r.parameters, u"");
    EXPECT_EQ(r.directory, u"");
    EXPECT_EQ(r.show, 5);  // SW_SHOW
    expectStatusAligned();
}

TEST_F(ClockLinks, SoftCustomOpensTheCustomPageAndLeavesTheStatusLine) {
    showAuthor(main, toolkit, shell);
    openCustomPage(toolkit, shell);
    ASSERT_EQ(shell.requests().size(), 2u);
    const model::OpenRequest& r = shell.requests()[1];
    EXPECT_EQ(r.address, CustomPageAddress);
    EXPECT_EQ(r.verb, u"open");
    EXPECT_EQ(r.show, 5);  // SW_SHOW
    EXPECT_EQ(r.owner, model::Toolkit::kHandle);
    // The single status entry comes from the author click; opening the custom page adds none, so
    // the author line stays.
    EXPECT_EQ(statusHistory().size(), 1u);
    EXPECT_EQ(status(), u"作者：Morvek");
}

// The failure ends inside each handler: nothing is thrown to the caller and no failure text
// replaces the author line. Both requests are still recorded, which shows that the first failure
// does not keep the second click from asking.
TEST_F(ClockLinks, AShellThatCannotBeReachedShowsNothing) {
    shell.unreachable = Failure(u"找不到指定的模块。");
    EXPECT_NO_THROW(showAuthor(main, toolkit, shell));
    EXPECT_NO_THROW(openCustomPage(toolkit, shell));
    EXPECT_EQ(shell.requests().size(), 2u);
    EXPECT_EQ(statusHistory(), (std::vector<Text>{u"作者：Morvek"}));
    expectStatusAligned();
}

// Nothing remembers that a page was already opened. Two rounds give four requests in the order
// author, custom, author, custom, so indexes 2 and 3 belong to the second round.
TEST_F(ClockLinks, EachClickAsksTheShellAgain) {
    for (int i = 0; i < 2; ++i) {
        showAuthor(main, toolkit, shell);
        openCustomPage(toolkit, shell);
    }
    ASSERT_EQ(shell.requests().size(), 4u);
    EXPECT_EQ(shell.requests()[2].address, AuthorPageAddress);
    EXPECT_EQ(shell.requests()[3].address, CustomPageAddress);
}

}  // namespace
}  // namespace tarvane
