// The search, add extension and replace in the real GTK window over real temporary folders,
// driven through the widgets: names with "\", blanks, stray bytes and characters beyond the BMP.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/Texts.h"
#include "tests/gtk/Driver.h"
#include "tests/gtk/OwnStateFolder.h"
#include "tests/posix/TempFolder.h"

namespace tarvane::gtk::testing {
namespace {

using posix::TempFolder;

Text searchDone(int count) {
    return Text(texts::kSearchDonePrefix) + decimal(count) + texts::kSearchDoneSuffix;
}

// A folder of every kind of name the Linux program must carry exactly, and a sub-folder.
class MixedFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.file("a.txt", "alpha");
        folder.file(".hidden", "dot");
        folder.file("back\\slash.txt", "backslash");
        folder.file("with blank.doc", "blank");
        folder.file("stray\xff\xfe.bin", "stray");
        folder.file("\xf0\x9f\x93\xb7 photo.jpg", "camera");  // U+1F4F7, beyond the BMP
        folder.folder("sub");
        folder.file("sub/inner.txt", "inner");
    }

    // Types the folder (without its final "/") and searches it.
    void search() {
        program.type(Txt_Path, folder.path());
        ASSERT_TRUE(program.clickUntilStatus(Btn_Search, searchDone(6)))
            << "status: " << utf8FromText(program.statusText());
    }

    std::vector<Text> entries() {
        std::vector<Text> all;
        for (Int16 i = 0; i < program.toolkit.itemCount(Lst_Result); ++i) {
            all.push_back(program.toolkit.item(Lst_Result, i));
        }
        return all;
    }

    // The entries a search must list, in the kernel's order, exactly as the bytes of the names.
    std::vector<Text> expectedEntries() {
        std::vector<Text> all;
        for (const std::string& name : filesIn(folder.path())) {
            all.push_back(textFromUtf8(folder.path() + "/" + name));
        }
        return all;
    }

    TempFolder folder;
    Program program;
};

TEST_F(MixedFolder, SearchListsEveryFileExactlyAndNoSubFolder) {
    search();
    EXPECT_EQ(program.shown(Txt_Path), folder.path() + "/");
    const std::vector<Text> listed = entries();
    EXPECT_EQ(listed, expectedEntries());
    EXPECT_EQ(listed.size(), 6u);
    for (const Text& entry : listed) {
        EXPECT_EQ(entry.find(u"sub"), Text::npos) << utf8FromText(entry);
    }
    EXPECT_NE(std::find(listed.begin(), listed.end(), textFromUtf8(folder.at("back\\slash.txt"))),
              listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), textFromUtf8(folder.at("stray\xff\xfe.bin"))),
              listed.end());

    // The list shows every entry once a frame has passed; a stray byte shows as U+FFFD.
    auto model = program.listModel();
    ASSERT_TRUE(pumpUntil([&] { return model.get_n_items() == 6; }));
    std::set<std::string> shown;
    for (guint i = 0; i < model.get_n_items(); ++i) {
        shown.insert(model.get_string(i));
    }
    EXPECT_TRUE(shown.count(folder.at("stray\xef\xbf\xbd\xef\xbf\xbd.bin")));
    EXPECT_TRUE(shown.count(folder.at("\xf0\x9f\x93\xb7 photo.jpg")));
}

TEST_F(MixedFolder, AddExtensionRenamesOnDiskAndLeavesTheList) {
    search();
    const std::vector<std::string> before = filesIn(folder.path());
    const std::vector<Text> listed = entries();
    program.activate(Opt_AddExt);
    program.type(Txt_Ext, "bak");
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationDone));

    std::set<std::string> expected;
    for (const std::string& name : before) {
        expected.insert(name + ".bak");
    }
    const std::vector<std::string> after = filesIn(folder.path());
    EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), expected);
    EXPECT_EQ(contentsOf(folder.at("stray\xff\xfe.bin.bak")), "stray");
    EXPECT_EQ(contentsOf(folder.at("back\\slash.txt.bak")), "backslash");
    EXPECT_EQ(contentsOf(folder.at("sub/inner.txt")), "inner");
    struct stat status;
    EXPECT_EQ(::stat(folder.at("sub").c_str(), &status), 0);
    EXPECT_EQ(entries(), listed);

    // The list still names the old files: the first rename fails and nothing gets two
    // extensions.
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationFailed));
    EXPECT_EQ(program.shown(Txt_Path), "");
    const std::vector<std::string> again = filesIn(folder.path());
    EXPECT_EQ(std::set<std::string>(again.begin(), again.end()), expected);
}

TEST(GtkAddExt, StopsAtATargetThatExistsAndKeepsItsBytes) {
    TempFolder folder;
    for (int i = 0; i < 5; ++i) {
        folder.file("file" + std::to_string(i), "own " + std::to_string(i));
    }
    Program program;
    program.type(Txt_Path, folder.path() + "/");
    ASSERT_TRUE(program.clickUntilStatus(Btn_Search, searchDone(5)));
    std::vector<std::string> order;
    for (Int16 i = 0; i < 5; ++i) {
        order.push_back(utf8FromText(program.toolkit.item(Lst_Result, i)));
    }
    std::ofstream(order[2] + ".bak") << "keep";

    program.activate(Opt_AddExt);
    program.type(Txt_Ext, "bak");
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationFailed));
    EXPECT_EQ(program.shown(Txt_Path), "");
    for (int i = 0; i < 5; ++i) {
        struct stat status;
        const bool renamed = ::stat((order[i] + ".bak").c_str(), &status) == 0 &&
                             ::stat(order[i].c_str(), &status) != 0;
        EXPECT_EQ(renamed, i < 2) << order[i];
    }
    EXPECT_EQ(contentsOf(order[2] + ".bak"), "keep");
    EXPECT_EQ(contentsOf(order[2]).substr(0, 4), "own ");
}

TEST_F(MixedFolder, ReplaceRewritesTheEntriesAndNoFile) {
    search();
    const std::vector<std::string> before = filesIn(folder.path());
    program.activate(Opt_ReplaceStr);
    program.type(Txt_Replace1, "a");
    program.type(Txt_Replace2, "\xe5\x9b\xbe");  // 图
    ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationDone));

    // Only the name after the last "/" changes; "\" is a character of the name.
    std::vector<Text> expected;
    for (const std::string& name : before) {
        std::string replaced;
        for (char c : name) {
            replaced += c == 'a' ? std::string("\xe5\x9b\xbe") : std::string(1, c);
        }
        expected.push_back(textFromUtf8(folder.path() + "/" + replaced));
    }
    EXPECT_EQ(entries(), expected);
    EXPECT_NE(std::find(expected.begin(), expected.end(),
                        textFromUtf8(folder.at("b\xe5\x9b\xbe"
                                               "ck\\sl\xe5\x9b\xbe"
                                               "sh.txt"))),
              expected.end());
    EXPECT_EQ(filesIn(folder.path()), before);

    // The rows show the rewritten entries once a frame has passed.
    auto model = program.listModel();
    const auto rows = [&] {
        std::set<std::string> shown;
        for (guint i = 0; i < model.get_n_items(); ++i) {
            shown.insert(model.get_string(i));
        }
        return shown;
    };
    EXPECT_TRUE(pumpUntil([&] { return rows().count(folder.at("\xe5\x9b\xbe.txt")) == 1; }));
    EXPECT_EQ(model.get_n_items(), 6u);
}

// Every file of a folder by name, with its inode.
std::map<std::string, ino_t> inodesIn(const std::string& folder) {
    std::map<std::string, ino_t> inodes;
    for (const std::string& name : filesIn(folder)) {
        struct stat info;
        inodes[name] = ::lstat((folder + "/" + name).c_str(), &info) == 0 ? info.st_ino : 0;
    }
    return inodes;
}

// A run of 2,000 files in the real window; the next start of the program offers it in the list's
// menu and its undo gives every file its old name back, the same file under it.
TEST(GtkUndo, ARunOf2000FilesIsUndoneByTheNextStart) {
    const OwnStateFolder state;
    TempFolder folder;
    for (int i = 0; i < 2000; ++i) {
        folder.file("IMG_" + std::to_string(i) + ".jpg");
    }
    const auto before = inodesIn(folder.path());
    {
        Program program;
        program.type(Txt_Path, folder.path());
        ASSERT_TRUE(program.clickUntilStatus(Btn_Search, searchDone(2000)));
        program.activate(Opt_AddExt);
        program.type(Txt_Ext, "bak");
        ASSERT_TRUE(program.clickUntilStatus(Btn_Start, texts::kOperationDone));
    }
    ASSERT_EQ(inodesIn(folder.path()).count("IMG_7.jpg.bak"), 1u);

    Program later;
    // The window's handlers as the toolkit calls them; the cast reaches its private base.
    WindowEvents& events = (WindowEvents&)later.window;
    const MenuItem item = events.listMenuItem();
    EXPECT_TRUE(item.enabled);
    EXPECT_EQ(item.text, Text(texts::kUndoMenu) + texts::kUndoMenuOpen + folder.text() +
                             texts::kUndoMenuBetween + u"2000" + texts::kUndoMenuClose);
    events.onUndo();
    EXPECT_EQ(later.statusText(), Text(texts::kUndoDonePrefix) + u"2000" + texts::kUndoDoneSuffix);
    EXPECT_EQ(inodesIn(folder.path()), before);
    EXPECT_FALSE(events.listMenuItem().enabled);
}

}  // namespace
}  // namespace tarvane::gtk::testing
