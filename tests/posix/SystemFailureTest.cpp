// The one way the Linux backend words a failure of the kernel: the C library's own message for
// the error number, also for a number it does not know, in the locale's language whatever its
// character set (locales compiled for the test into LOCPATH).
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/LocaleText.h"
#include "platform/posix/SystemFailure.h"

// glibc's setlocale keeps the split copy of LOCPATH for good; only the tests set LOCPATH.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}

namespace tarvane::posix {
namespace {

TEST(SystemFailure, CarriesTheSystemsOwnMessageForEveryNumber) {
    for (int error : {ENOENT, EEXIST, EACCES, EISDIR, ENAMETOOLONG, 123456}) {
        SCOPED_TRACE(error);
        const Text expected = textFromUtf8(std::strerror(error));
        EXPECT_EQ(systemMessage(error), expected);
        EXPECT_FALSE(expected.empty());
        try {
            throwSystemFailure(error);
            ADD_FAILURE() << "no failure thrown";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), expected);
        }
    }
    // A number the library does not know is still told apart by its digits.
    EXPECT_NE(systemMessage(123456).find(u"123456"), Text::npos);
}

// The process's locale for one test, as the program's toolkit sets it from the environment.
class ProcessLocale {
  public:
    explicit ProcessLocale(const char* name) : m_old(setlocale(LC_ALL, nullptr)) {
        setenv("LOCPATH", TARVANE_TEST_LOCPATH, 1);
        m_set = setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { setlocale(LC_ALL, m_old.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    bool set() const { return m_set; }

  private:
    std::string m_old;
    bool m_set = false;
};

// The C library translates its messages into the locale's character set; the program's text is
// the same words in any of them.
TEST(SystemFailure, CarriesTheMessageInTheLocalesLanguageWhateverItsCharacterSet) {
    const struct {
        const char* locale;
        const char* codeset;
    } cases[] = {{"zh_CN.UTF-8", "UTF-8"}, {"zh_CN.GB18030", "GB18030"}};
    for (const auto& [locale, codeset] : cases) {
        SCOPED_TRACE(locale);
        ProcessLocale inLocale(locale);
        ASSERT_TRUE(inLocale.set()) << "build the tests: the locale is compiled with them";
        ASSERT_STREQ(nl_langinfo(CODESET), codeset);
        EXPECT_EQ(utf8FromText(systemMessage(ENOENT)), "没有那个文件或目录");
        EXPECT_EQ(utf8FromText(systemMessage(EEXIST)), "文件已存在");
    }
}

// What the conversion keeps when the bytes are no text of the set, or the set is unknown: the
// bytes themselves, as the exact UTF-8 reading holds them.
TEST(LocaleText, ConvertsFromTheLocalesSetOrKeepsTheBytes) {
    const std::string gb18030 = "\xCE\xC4\xBC\xFE";  // 文件
    EXPECT_EQ(textFromLocale(gb18030, "GB18030"), u"文件");
    EXPECT_EQ(textFromLocale("\xE6\x96\x87", "UTF-8"), u"文");
    EXPECT_EQ(textFromLocale("plain", "ANSI_X3.4-1968"), u"plain");
    EXPECT_EQ(textFromLocale(gb18030, "NO-SUCH-SET"), textFromUtf8(gb18030));
    const std::string torn = "\xCE";  // the first byte of a character alone
    EXPECT_EQ(textFromLocale(torn, "GB18030"), textFromUtf8(torn));
    EXPECT_EQ(textFromWide(L"\U0001F600a"), u"\U0001F600a");
}

}  // namespace
}  // namespace tarvane::posix
