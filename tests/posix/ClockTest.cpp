// The Linux clock's texts in the C locales and in regional ones (one whose character set is not
// UTF-8), compiled for the test into a folder of its own (LOCPATH), and how the environment picks
// the locale. Needs no display.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "base/Text.h"
#include "platform/posix/Clock.h"

// glibc's newlocale keeps the split copy of LOCPATH for good; only the tests set LOCPATH. The
// clock's own memory stays checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}

namespace tarvane::posix {
namespace {

// A moment given in local time, so that the expected texts hold in any time zone.
time_t localMoment(int year, int month, int day, int hour, int minute, int second) {
    struct tm parts {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return mktime(&parts);
}

time_t morning() {
    return localMoment(2026, 3, 5, 9, 7, 4);
}

time_t evening() {
    return localMoment(2026, 12, 24, 18, 44, 25);
}

// Sets or clears an environment variable for one test and puts back what was there.
class EnvironmentValue {
  public:
    EnvironmentValue(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        set(value);
    }
    ~EnvironmentValue() { set(m_old ? m_old->c_str() : nullptr); }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

  private:
    void set(const char* value) {
        if (value != nullptr) {
            setenv(m_name, value, 1);
        } else {
            unsetenv(m_name);
        }
    }

    const char* m_name;
    std::optional<std::string> m_old;
};

class PosixClock : public testing::Test {
  protected:
    // The regional locales come from the build, compiled from the system's locale sources; the
    // tests fail rather than pass without them.
    static void SetUpTestSuite() { setenv("LOCPATH", TARVANE_TEST_LOCPATH, 1); }

    void SetUp() override {
        for (const char* name :
             {"en_US.UTF-8", "zh_CN.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "zh_CN.GB18030"}) {
            const std::string file = std::string(TARVANE_TEST_LOCPATH) + "/" + name + "/LC_TIME";
            struct stat info {};
            ASSERT_EQ(stat(file.c_str(), &info), 0) << file << " is missing: build the tests";
        }
    }
};

struct LocaleCase {
    const char* locale;
    Text morningDate, morningTime, eveningDate, eveningTime;
};

TEST_F(PosixClock, WritesEachLocalesDateAndTime) {
    const LocaleCase cases[] = {
        // No regional formats: the year first and in full, then the time with its seconds.
        {"C", u"2026/03/05", u"09:07:04", u"2026/12/24", u"18:44:25"},
        {"POSIX", u"2026/03/05", u"09:07:04", u"2026/12/24", u"18:44:25"},
        {"C.UTF-8", u"2026/03/05", u"09:07:04", u"2026/12/24", u"18:44:25"},
        // A regional locale keeps its own %x and %X.
        {"en_US.UTF-8", u"03/05/2026", u"09:07:04 AM", u"12/24/2026", u"06:44:25 PM"},
        {"zh_CN.UTF-8", u"2026年03月05日", u"09时07分04秒", u"2026年12月24日", u"18时44分25秒"},
        {"de_DE.UTF-8", u"05.03.2026", u"09:07:04", u"24.12.2026", u"18:44:25"},
        {"fr_FR.UTF-8", u"05/03/2026", u"09:07:04", u"24/12/2026", u"18:44:25"},
        // The locale writes GB18030, not UTF-8: the texts are the same characters.
        {"zh_CN.GB18030", u"2026年03月05日", u"09时07分04秒", u"2026年12月24日", u"18时44分25秒"},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.locale);
        Clock atMorning(c.locale, morning);
        EXPECT_EQ(utf8FromText(atMorning.shortDate()), utf8FromText(c.morningDate));
        EXPECT_EQ(utf8FromText(atMorning.longTime()), utf8FromText(c.morningTime));
        Clock atEvening(c.locale, evening);
        EXPECT_EQ(utf8FromText(atEvening.shortDate()), utf8FromText(c.eveningDate));
        EXPECT_EQ(utf8FromText(atEvening.longTime()), utf8FromText(c.eveningTime));
    }
}

struct EnvironmentCase {
    const char *lcAll, *lcTime, *lang;
    Text date;
};

TEST_F(PosixClock, TakesLcTimeFromTheEnvironment) {
    const Text plain = u"2026/12/24", chinese = u"2026年12月24日";
    const EnvironmentCase cases[] = {
        {nullptr, nullptr, nullptr, plain},
        {nullptr, nullptr, "zh_CN.UTF-8", chinese},
        {nullptr, "C.UTF-8", "zh_CN.UTF-8", plain},
        {nullptr, "POSIX", "zh_CN.UTF-8", plain},
        {nullptr, "zh_CN.UTF-8", "C.UTF-8", chinese},
        {"C", "zh_CN.UTF-8", "zh_CN.UTF-8", plain},
        {"zh_CN.UTF-8", "C", "C", chinese},
        {nullptr, nullptr, "zh_CN.GB18030", chinese},
        // A locale the system does not have is the C locale.
        {nullptr, "xx_YY.UTF-8", nullptr, plain},
    };
    for (const EnvironmentCase& c : cases) {
        SCOPED_TRACE(std::string("LC_ALL=") + (c.lcAll ? c.lcAll : "-") + " LC_TIME=" +
                     (c.lcTime ? c.lcTime : "-") + " LANG=" + (c.lang ? c.lang : "-"));
        EnvironmentValue all("LC_ALL", c.lcAll), time("LC_TIME", c.lcTime), lang("LANG", c.lang);
        Clock clock("", evening);
        EXPECT_EQ(utf8FromText(clock.shortDate()), utf8FromText(c.date));
    }
}

// A clock whose every reading is one second later, from the last second of a day.
time_t tickingOverMidnight() {
    static time_t next = localMoment(2026, 12, 24, 23, 59, 59);
    return next++;
}

TEST_F(PosixClock, ReadsTheClockForTheDateAndAgainForTheTime) {
    Clock clock("C", tickingOverMidnight);
    EXPECT_EQ(utf8FromText(clock.shortDate()), "2026/12/24");
    EXPECT_EQ(utf8FromText(clock.longTime()), "00:00:00");
}

TEST_F(PosixClock, ReadsTheSystemClockByDefault) {
    Clock clock("C");
    const auto today = [] {
        const time_t now = time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        char text[32];
        strftime(text, sizeof text, "%Y/%m/%d", &local);
        return std::string(text);
    };
    const std::string before = today();
    const std::string date = utf8FromText(clock.shortDate());
    const std::string after = today();
    EXPECT_TRUE(date == before || date == after) << date;
}

}  // namespace
}  // namespace tarvane::posix
