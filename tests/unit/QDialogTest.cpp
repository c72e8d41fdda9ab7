// QDialog on the recording stand-in: its defaults, its properties, the ANSI copy each dialog call
// receives, the strings taken back, the error box; and the Browse handler that uses it.
#include <gtest/gtest.h>

#include <cstring>

#include "file_dialog/QDialog.h"
#include "platform/model/CommonDialogs.h"
#include "tests/unit/WindowFixture.h"
#include "window/Browse.h"

namespace tarvane {
namespace {

// One character short of the default capacity of 255, which leaves room for the closing NUL. A new
// dialog object holds this value in both File and FileTitle.
const Text kSpaces254(254, u' ');

// Writes `text` and its NUL into a buffer the dialog was given, as the real dialog does.
void writeBack(char* buffer, std::uint32_t room, const std::string& text) {
    // A fatal assertion returns from this helper only: the copy is skipped and the test marked
    // failed, but the callback that called it goes on and still returns its answer.
    ASSERT_NE(buffer, nullptr);
    // Strictly less, because the NUL needs a place too: a room of 255 takes at most 254 bytes of
    // text.
    ASSERT_LT(text.size(), room);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

// GoogleTest builds a new fixture for each test, so every test starts from an untouched dialog
// object. `dialogs` must stay declared before `dialog`, which is constructed from it; members are
// initialized in declaration order and destroyed in reverse.
class QDialogTest : public ::testing::Test {
  protected:
    model::CommonDialogs dialogs;
    QDialog dialog{dialogs};
};

TEST_F(QDialogTest, NewObjectHoldsTheDefaults) {
    EXPECT_EQ(dialog.File(), kSpaces254);
    EXPECT_EQ(dialog.FileTitle(), kSpaces254);
    EXPECT_EQ(dialog.MaxFile(), 255);
    EXPECT_EQ(dialog.MaxFileTitle(), 255);
    EXPECT_EQ(dialog.Title(), u"");
    EXPECT_EQ(dialog.OwnerhWnd(), 0);
    EXPECT_EQ(dialog.AppInstance(), model::CommonDialogs::kInstance);
    EXPECT_EQ(dialog.InitialDir(), u"C:\\Program Files\\Tarvane");

    const Text filter = dialog.Filter();
    // Fatal, because the fixed positions read below need all 15 characters: 10 for the label, a
    // NUL, 3 for the pattern, a NUL.
    ASSERT_EQ(filter.size(), 15u);
    EXPECT_EQ(filter.substr(0, 10), u"所有文件 (*.*)");
    EXPECT_EQ(filter[10], u'\0');  // the 11th character
    EXPECT_EQ(filter.substr(11, 3), u"*.*");
    EXPECT_EQ(filter[14], u'\0');  // the 15th

    // Members without a property: never written, numbers 0 and strings unset.
    const QDialog::Record& r = dialog.record();
    EXPECT_EQ(r.lStructSize, 76u);
    EXPECT_EQ(r.Flags, 0u);
    EXPECT_FALSE(r.lpstrCustomFilter);
    EXPECT_FALSE(r.lpstrDefExt);
    EXPECT_FALSE(r.lpTemplateName);
    // One sum checks four members: a single one that is not 0 makes the sum differ from 0.
    EXPECT_EQ(r.nMaxCustFilter + r.nFilterIndex + r.nFileOffset + r.nFileExtension, 0u);
    EXPECT_EQ(r.lCustData, 0);
    EXPECT_EQ(r.lpfnHook, 0);
}

// One row per text property. The member pointers let a single loop run every setter and getter,
// and `member` names the record field that the setter is expected to change.
struct TextProperty {
    const char* name;
    void (QDialog::*set)(Text);
    Text (QDialog::*get)() const;
    std::optional<Text> QDialog::Record::*member;
};

TEST_F(QDialogTest, TextSettersReplaceOnlyTheirMemberAndGettersCopy) {
    const TextProperty properties[] = {
        {"FileTitle", &QDialog::setFileTitle, &QDialog::FileTitle,
         &QDialog::Record::lpstrFileTitle},
        {"File", &QDialog::setFile, &QDialog::File, &QDialog::Record::lpstrFile},
        {"Filter", &QDialog::setFilter, &QDialog::Filter, &QDialog::Record::lpstrFilter},
        {"InitialDir", &QDialog::setInitialDir, &QDialog::InitialDir,
         &QDialog::Record::lpstrInitialDir},
        {"Title", &QDialog::setTitle, &QDialog::Title, &QDialog::Record::lpstrTitle},
    };
    // The explicit length keeps the inner NUL and the character behind it: 3 for the drive, 2
    // Chinese characters, the NUL and 1 more make 7. Without the length the text would end at the
    // NUL, after 5.
    const Text value(u"D:\\数据\0尾", 7);
    for (const TextProperty& p : properties) {
        // A new object per property, so that a value set in an earlier turn cannot hide a setter
        // that writes the wrong member.
        QDialog fresh(dialogs);
        const QDialog::Record before = fresh.record();
        (fresh.*p.set)(value);
        EXPECT_EQ((fresh.*p.get)(), value) << p.name;

        Text copy = (fresh.*p.get)();
        copy[0] = u'X';
        EXPECT_EQ((fresh.*p.get)(), value) << p.name << ": the getter must hand out a copy";

        // The expected record is the earlier one with only the chosen member replaced. Comparing
        // all five texts then catches both a setter that misses its member and one that also
        // changes a neighbour.
        QDialog::Record expected = before;
        expected.*p.member = value;
        EXPECT_EQ(fresh.record().lpstrFileTitle, expected.lpstrFileTitle) << p.name;
        EXPECT_EQ(fresh.record().lpstrFile, expected.lpstrFile) << p.name;
        EXPECT_EQ(fresh.record().lpstrFilter, expected.lpstrFilter) << p.name;
        EXPECT_EQ(fresh.record().lpstrInitialDir, expected.lpstrInitialDir) << p.name;
        EXPECT_EQ(fresh.record().lpstrTitle, expected.lpstrTitle) << p.name;
    }
}

TEST_F(QDialogTest, NumericSettersStoreTheValueBitForBit) {
    // The property is signed and the record member unsigned: -1 is stored as 0xFFFFFFFF and must
    // read back as -1, neither clamped nor refused.
    dialog.setMaxFile(-1);
    dialog.setMaxFileTitle(1024);
    dialog.setOwnerhWnd(0x7FFF1234);
    dialog.setAppInstance(-2);
    EXPECT_EQ(dialog.MaxFile(), -1);
    EXPECT_EQ(dialog.record().nMaxFile, 0xFFFFFFFFu);
    EXPECT_EQ(dialog.MaxFileTitle(), 1024);
    EXPECT_EQ(dialog.OwnerhWnd(), 0x7FFF1234);
    EXPECT_EQ(dialog.AppInstance(), -2);
    // Nothing keeps the capacities in step with the texts.
    EXPECT_EQ(dialog.File(), kSpaces254);
}

// What sets the two show methods apart: the dialog each one calls and the title it writes. Tests
// loop over the table below so that both meet the same expectations.
struct Method {
    const char* name;
    Text (QDialog::*show)();
    FileDialog which;
    const char16_t* title;
};

constexpr Method kMethods[] = {
    {"ShowOpen", &QDialog::ShowOpen, FileDialog::Open, u"打开文件"},
    {"ShowSave", &QDialog::ShowSave, FileDialog::Save, u"保存文件"},
};

TEST_F(QDialogTest, EachMethodWritesItsTitleAndFlagsAndCallsItsDialog) {
    for (const Method& m : kMethods) {
        model::CommonDialogs own;
        QDialog d(own);
        // Set beforehand to prove that the method overwrites the caller's title, both in the call
        // and in the object afterwards.
        d.setTitle(u"调用者的标题");
        (d.*m.show)();
        ASSERT_EQ(own.calls().size(), 1u) << m.name;
        const model::DialogCall& call = own.calls()[0];
        EXPECT_EQ(call.which, m.which) << m.name;
        EXPECT_EQ(call.title, utf8FromText(m.title)) << m.name;
        EXPECT_EQ(call.record.Flags, 6148u) << m.name;
        EXPECT_EQ(d.Title(), m.title) << m.name;
        EXPECT_EQ(d.record().Flags, 6148u) << m.name;
    }
}

TEST_F(QDialogTest, TheDialogReceivesAnAnsiCopyOfEveryMember) {
    dialog.setOwnerhWnd(0x10EE);
    dialog.setInitialDir(u"C:\\图片");
    dialog.ShowOpen();
    ASSERT_EQ(dialogs.calls().size(), 1u);
    const model::DialogCall& call = dialogs.calls()[0];
    const OpenFileNameRecord& r = call.record;
    EXPECT_EQ(r.lStructSize, 76u);
    EXPECT_EQ(r.hwndOwner, 0x10EE);
    EXPECT_EQ(r.hInstance, model::CommonDialogs::kInstance);
    EXPECT_EQ(r.nMaxFile, 255u);
    EXPECT_EQ(r.nMaxFileTitle, 255u);
    EXPECT_EQ(r.nMaxCustFilter + r.nFilterIndex + r.nFileOffset + r.nFileExtension, 0u);
    EXPECT_EQ(r.lCustData, 0);
    EXPECT_EQ(r.lpfnHook, 0u);
    // The filter keeps its inner NUL; the terminator behind it ends the list.
    EXPECT_EQ(call.filter,
              std::string("所有文件 (*.*)\0*.*\0", sizeof("所有文件 (*.*)\0*.*\0") - 1));
    EXPECT_EQ(call.file, std::string(254, ' '));
    EXPECT_EQ(call.fileTitle, std::string(254, ' '));
    EXPECT_EQ(call.initialDir, "C:\\图片");
    // Strings that were never set must arrive as absent, not as empty strings.
    EXPECT_FALSE(call.customFilter);
    EXPECT_FALSE(call.defExt);
    EXPECT_FALSE(call.templateName);
    // The two 254-byte buffers at least come from the ANSI memory (short strings may live inside
    // the copy itself); all are alive while the dialog runs and given back after it.
    EXPECT_GE(call.buffersInUse, 2u);
    EXPECT_EQ(dialogs.memory().buffersInUse(), 0u);
}

TEST_F(QDialogTest, InnerNulsOfAnyStringReachTheDialog) {
    dialog.setFile(Text(u"a\0b", 3));
    std::string seen;
    dialogs.dialog = [&](OpenFileNameRecord& r) {
        // Copied by count, since reading up to the first NUL would give only "a". The four bytes
        // are a, NUL, b and the terminator. They are taken inside the callback because the buffer
        // is given back once the call ends.
        seen.assign(r.lpstrFile, 4);
        return 0;
    };
    dialog.ShowOpen();
    EXPECT_EQ(seen, std::string("a\0b\0", 4));
}

TEST_F(QDialogTest, TheResultIsFileAsTheDialogLeftItWhenTheDialogSucceeds) {
    struct Case {
        std::int32_t answer;
        bool chosen;
    };
    // Only the positive answers count as a choice. The -1 case matters because a plain test for
    // nonzero would accept it.
    for (const Case c : {Case{1, true}, Case{7, true}, Case{0, false}, Case{-1, false}}) {
        model::CommonDialogs own;
        QDialog d(own);
        own.dialog = [&](OpenFileNameRecord& r) {
            writeBack(r.lpstrFile, r.nMaxFile, "C:\\照片\\a.jpg");
            writeBack(r.lpstrFileTitle, r.nMaxFileTitle, "a.jpg");
            return c.answer;
        };
        const Text result = d.ShowOpen();
        // Untrimmed: the path, its NUL, and the rest of the 254-byte buffer.
        Text file = u"C:\\照片\\a.jpg";
        file += u'\0';
        // Counted in UTF-8 bytes, not characters, as the dialog writes into a byte buffer. The
        // path has 11 characters but 15 bytes, so with its NUL 16 are used and 238 spaces remain.
        // The text taken back is therefore 11 + 1 + 238 = 250 characters long, not 254.
        const std::size_t used = std::string("C:\\照片\\a.jpg").size() + 1;
        file += Text(254 - used, u' ');
        Text title = Text(u"a.jpg") + u'\0' + Text(254 - 6, u' ');
        // File and FileTitle take over what the dialog wrote even for the answers 0 and -1; only
        // the returned text depends on the answer.
        EXPECT_EQ(d.File(), file) << c.answer;
        EXPECT_EQ(d.FileTitle(), title) << c.answer;
        EXPECT_EQ(result, c.chosen ? file : Text()) << c.answer;
        // A cancel is not an error, so no box appears.
        EXPECT_TRUE(own.messages().empty()) << c.answer;
    }
}

TEST_F(QDialogTest, ABufferIsAsLargeAsTheRoomTheRecordClaims) {
    dialog.setFile(u"x");
    dialog.setMaxFile(1024);
    // 3 + 1020 = 1023 bytes, which with the NUL fill the claimed 1024 exactly. File itself holds
    // one character, so a buffer sized by the text would be far too small.
    const std::string longPath = "C:\\" + std::string(1020, 'p');
    dialogs.dialog = [&](OpenFileNameRecord& r) {
        writeBack(r.lpstrFile, r.nMaxFile, longPath);
        return 1;
    };
    const Text result = dialog.ShowOpen();
    // The result is untrimmed, so only the part before the first NUL is compared.
    EXPECT_EQ(result.substr(0, result.find(u'\0')), textFromUtf8(longPath));
}

TEST_F(QDialogTest, AnErrorShowsTheBoxReleasesTheCopyAndGivesNothing) {
    struct Case {
        const char* name;
        std::function<void(model::CommonDialogs&, QDialog&)> arrange;
        Text description;
        bool dialogRan;
    };
    const Case cases[] = {
        {"dialog function missing",
         [](model::CommonDialogs& d, QDialog&) { d.unloadable = Failure(u"找不到指定的模块。"); },
         u"找不到指定的模块。", false},
        {"failure inside the call",
         [](model::CommonDialogs& d, QDialog&) {
             d.dialog = [](OpenFileNameRecord& r) -> std::int32_t {
                 writeBack(r.lpstrFile, r.nMaxFile, "C:\\半途");
                 throw Failure(u"对话框出错");
             };
         },
         u"对话框出错", true},
        {"text with no ANSI form",
         [](model::CommonDialogs&, QDialog& q) { q.setInitialDir(Text(1, char16_t(0xD800))); },
         texts::kBadFileName, false},
    };
    for (const Case& c : cases) {
        for (const Method& m : kMethods) {
            model::CommonDialogs own;
            QDialog d(own);
            d.setOwnerhWnd(0x2A);
            c.arrange(own, d);
            EXPECT_EQ((d.*m.show)(), u"") << c.name << ", " << m.name;
            ASSERT_EQ(own.messages().size(), 1u) << c.name << ", " << m.name;
            EXPECT_EQ(own.messages()[0].text, u"错误！\r\n" + c.description) << c.name;
            EXPECT_EQ(own.messages()[0].owner, 0x2A) << c.name;
            EXPECT_EQ(own.calls().size(), c.dialogRan ? 1u : 0u) << c.name;
            EXPECT_EQ(own.memory().buffersInUse(), 0u) << c.name << ": the ANSI copy leaked";
            // What was written before the error stays; File is not taken back from a failed call.
            EXPECT_EQ(d.Title(), m.title) << c.name;
            EXPECT_EQ(d.record().Flags, 6148u) << c.name;
            EXPECT_EQ(d.File(), kSpaces254) << c.name;
        }
    }
}

TEST_F(QDialogTest, ASecondCallStartsFromWhatTheFirstLeft) {
    dialogs.dialog = [](OpenFileNameRecord& r) {
        writeBack(r.lpstrFile, r.nMaxFile, "C:\\a.txt");
        return 1;
    };
    dialog.ShowOpen();
    dialog.ShowSave();
    ASSERT_EQ(dialogs.calls().size(), 2u);
    // File still holds the NUL and the spaces behind the path after the first call; the recorded
    // text ends at the first NUL, so they do not show here.
    EXPECT_EQ(dialogs.calls()[1].file, "C:\\a.txt");
    EXPECT_EQ(dialogs.calls()[1].title, "保存文件");
}

// The Browse button's handler on a started window.
class Browse : public WindowFixture {
  protected:
    void chooseOnce(std::string path) {
        // The path is captured by value because the callback outlives this function's parameter.
        // It stays installed, so every later dialog call gets the same answer until it is
        // replaced.
        dialogs.dialog = [path](OpenFileNameRecord& r) {
            writeBack(r.lpstrFile, r.nMaxFile, path);
            return 1;
        };
    }
};

TEST_F(Browse, PutsTheChosenFilesFullPathIntoThePathBox) {
    chooseOnce("C:\\照片\\2024\\a.jpg");
    browseForPath(toolkit, dialogs);
    // The box must hold the bare path, although ShowOpen returns it with a NUL and the rest of the
    // buffer behind it.
    EXPECT_EQ(path(), u"C:\\照片\\2024\\a.jpg");
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].which, FileDialog::Open);
    EXPECT_EQ(dialogs.calls()[0].record.hwndOwner, model::Toolkit::kHandle);
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(Browse, ACancelOrAnErrorEmptiesThePathBox) {
    // An old path is typed first, so that an empty box afterwards shows it was cleared and not
    // merely left untouched.
    toolkit.type(Txt_Path, u"C:\\旧");
    browseForPath(toolkit, dialogs);  // the stand-in cancels
    EXPECT_EQ(path(), u"");
    EXPECT_TRUE(dialogs.messages().empty());

    // Typed again because the cancel above has already emptied the box.
    toolkit.type(Txt_Path, u"C:\\旧");
    dialogs.unloadable = Failure(u"找不到指定的模块。");
    browseForPath(toolkit, dialogs);
    EXPECT_EQ(path(), u"");
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, u"错误！\r\n找不到指定的模块。");
}

TEST_F(Browse, EachClickStartsFromTheDefaults) {
    chooseOnce("C:\\a.txt");
    browseForPath(toolkit, dialogs);
    browseForPath(toolkit, dialogs);
    ASSERT_EQ(dialogs.calls().size(), 2u);
    // Unlike two calls on one QDialog, where the second starts from the first one's path, a second
    // click begins with 254 spaces again: nothing of the earlier choice is carried over.
    EXPECT_EQ(dialogs.calls()[1].file, std::string(254, ' '));
    EXPECT_EQ(dialogs.calls()[1].title, "打开文件");
}

}  // namespace
}  // namespace tarvane
