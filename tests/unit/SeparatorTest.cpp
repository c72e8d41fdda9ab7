// The file system's separator through the search, the replacement and the add-extension run on
// the in-memory backend: "\" where it models Windows, "/" where it models Linux, where "\" is a
// character of names like any other.
#include <gtest/gtest.h>

#include "base/Texts.h"
#include "tests/unit/WindowFixture.h"

namespace tarvane {
namespace {

using Texts = std::vector<Text>;

Text done(int count) {
    return Text(u"搜索完成！共") + decimal(count) + u"个项目";
}

class OnLinux : public WindowFixture {
  protected:
    OnLinux() : WindowFixture(u'/') {}

    void addExtension(TextView extension) {
        toolkit.click(Opt_AddExt);
        toolkit.type(Txt_Ext, extension);
        toolkit.click(Btn_Start);
    }
    void replace(TextView find, TextView replacement) {
        toolkit.click(Opt_ReplaceStr);
        toolkit.type(Txt_Replace1, find);
        toolkit.type(Txt_Replace2, replacement);
        toolkit.click(Btn_Start);
    }
};

TEST_F(OnLinux, SearchAppendsASlashAndListsFullPaths) {
    files.addFolder(u"/home/u/photos/", plainFiles({u"a.jpg", u"b.jpg"}));
    files.addFolder(u"/", plainFiles({u"vmlinuz"}));
    files.addFolder(u"photos/", plainFiles({u"c.jpg"}));
    files.addFolder(u"/home/u\\/", plainFiles({u"odd"}));
    const struct {
        const char16_t* typed;
        const char16_t* after;
        Texts entries;
    } cases[] = {
        {u"/home/u/photos", u"/home/u/photos/", {u"/home/u/photos/a.jpg", u"/home/u/photos/b.jpg"}},
        {u"/home/u/photos/",
         u"/home/u/photos/",
         {u"/home/u/photos/a.jpg", u"/home/u/photos/b.jpg"}},
        {u"", u"/", {u"/vmlinuz"}},
        {u"photos", u"photos/", {u"photos/c.jpg"}},
        // A backslash is part of the folder's name here, not its end.
        {u"/home/u\\", u"/home/u\\/", {u"/home/u\\/odd"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + Text(c.typed).size()));
        search(c.typed);
        EXPECT_EQ(path(), c.after);
        EXPECT_EQ(entries(), c.entries);
        EXPECT_EQ(status(), done(static_cast<int>(c.entries.size())));
    }
}

// A name holding "\" is listed, renamed and replaced as it is: it never reaches another folder.
TEST_F(OnLinux, ANameHoldingBackslashesIsAnOrdinaryName) {
    files.addFolder(u"/home/u/photos/", plainFiles({u"..\\..\\etc\\passwd", u"x\\y", u"\\"}));
    files.addFolder(u"/etc/", plainFiles({u"passwd"}));
    search(u"/home/u/photos");
    const Texts listed{u"/home/u/photos/..\\..\\etc\\passwd", u"/home/u/photos/x\\y",
                       u"/home/u/photos/\\"};
    ASSERT_EQ(entries(), listed);

    addExtension(u"bak");
    EXPECT_EQ(status(), texts::kOperationDone);
    EXPECT_EQ(
        files.renames(),
        (std::vector<model::Rename>{
            {u"/home/u/photos/..\\..\\etc\\passwd", u"/home/u/photos/..\\..\\etc\\passwd.bak"},
            {u"/home/u/photos/x\\y", u"/home/u/photos/x\\y.bak"},
            {u"/home/u/photos/\\", u"/home/u/photos/\\.bak"},
        }));
    EXPECT_EQ(files.names(u"/home/u/photos/"),
              (Texts{u"..\\..\\etc\\passwd.bak", u"x\\y.bak", u"\\.bak"}));
    EXPECT_EQ(files.names(u"/etc/"), Texts{u"passwd"});

    // The whole name after the last "/" is the replacement's, backslashes and all.
    replace(u"\\", u"-");
    EXPECT_EQ(status(), texts::kOperationDone);
    EXPECT_EQ(entries(), (Texts{u"/home/u/photos/..-..-etc-passwd", u"/home/u/photos/x-y",
                                u"/home/u/photos/-"}));
}

TEST_F(OnLinux, TheReplacementLeavesTheFolderPartAlone) {
    fillList({u"/home/a/a.jpg", u"/a/b\\a", u"a", u"/d/a/b"});
    replace(u"a", u"z");
    EXPECT_EQ(entries(), (Texts{u"/home/a/z.jpg", u"/a/b\\z", u"z", u"/d/a/b"}));
    // A find text holding the separator can never match inside a name.
    fillList({u"/d/a/b"});
    replace(u"a/b", u"-");
    EXPECT_EQ(entries(), Texts{u"/d/a/b"});
    EXPECT_EQ(status(), texts::kOperationDone);
}

// The same run on either file system: the search joins folder and name with the separator, the
// replacement splits the entry at that same separator, and the rename finds the file the entry
// names. If the replacement reached into the folder part ("aa" holds the find text), the second
// run of add extension would name no file and fail.
class BothSeparators : public WindowFixture, public ::testing::WithParamInterface<char16_t> {
  protected:
    BothSeparators() : WindowFixture(GetParam()) {}
    Text folder() const {
        const char16_t s = GetParam();
        return Text(s == u'/' ? u"/home" : u"C:") + s + u"aa" + s;
    }
    void start(Int16 mode) {
        toolkit.click(mode == 1 ? Opt_AddExt : Opt_ReplaceStr);
        toolkit.click(Btn_Start);
    }
};

TEST_P(BothSeparators, SearchReplaceAndAddExtensionAgree) {
    const Text f = folder();
    files.addFolder(f, plainFiles({u"a", u"ba"}));
    toolkit.type(Txt_Path, f.substr(0, f.size() - 1));
    toolkit.click(Btn_Search);
    ASSERT_EQ(path(), f);
    ASSERT_EQ(entries(), (Texts{f + u"a", f + u"ba"}));

    toolkit.type(Txt_Ext, u"bak");
    start(1);
    ASSERT_EQ(status(), texts::kOperationDone);
    EXPECT_EQ(files.names(f), (Texts{u"a.bak", u"ba.bak"}));

    toolkit.type(Txt_Replace1, u"a");
    toolkit.type(Txt_Replace2, u"a.bak");
    start(2);
    ASSERT_EQ(status(), texts::kOperationDone);
    EXPECT_EQ(entries(), (Texts{f + u"a.bak", f + u"ba.bak"}));

    toolkit.type(Txt_Ext, u"old");
    start(1);
    EXPECT_EQ(status(), texts::kOperationDone);
    EXPECT_EQ(files.names(f), (Texts{u"a.bak.old", u"ba.bak.old"}));
    EXPECT_EQ(files.renames().back(), (model::Rename{f + u"ba.bak", f + u"ba.bak.old"}));
    EXPECT_EQ(path(), f);
}

INSTANTIATE_TEST_SUITE_P(Separators, BothSeparators, ::testing::Values(u'\\', u'/'),
                         [](const ::testing::TestParamInfo<char16_t>& info) {
                             return info.param == u'/' ? std::string("Linux")
                                                       : std::string("Windows");
                         });

}  // namespace
}  // namespace tarvane
