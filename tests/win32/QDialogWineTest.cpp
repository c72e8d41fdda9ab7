// QDialog's Win32 pieces under Wine with the ANSI code page 936 (GBK): the record's layout on the
// 32-bit build, the CP_ACP conversions with their inner NULs, what a dialog function receives,
// and what the Win32 common dialogs know of the program.
#include <gtest/gtest.h>

// commdlg.h needs what windows.h declares first.
// clang-format off
#include <windows.h>
#include <commdlg.h>
// clang-format on

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "file_dialog/QDialog.h"
#include "platform/win32/CommonDialogs.h"

namespace tarvane {
namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) {
        s.push_back(static_cast<char>(v));
    }
    return s;
}

TEST(CodePage, IsGbk) {
    ASSERT_EQ(GetACP(), 936u) << "run with LOCPATH=DIR LC_ALL=zh_CN.UTF-8";
}

TEST(DialogRecord, IsOpenFileNameAUpToLpTemplateName) {
    struct Member {
        const char* name;
        std::size_t ours, windows, expected;
    };
#define MEMBER(m, at) \
    { #m, offsetof(OpenFileNameRecord, m), offsetof(OPENFILENAMEA, m), at }
    const Member members[] = {
        MEMBER(lStructSize, 0),        MEMBER(hwndOwner, 4),
        MEMBER(hInstance, 8),          MEMBER(lpstrFilter, 12),
        MEMBER(lpstrCustomFilter, 16), MEMBER(nMaxCustFilter, 20),
        MEMBER(nFilterIndex, 24),      MEMBER(lpstrFile, 28),
        MEMBER(nMaxFile, 32),          MEMBER(lpstrFileTitle, 36),
        MEMBER(nMaxFileTitle, 40),     MEMBER(lpstrInitialDir, 44),
        MEMBER(lpstrTitle, 48),        MEMBER(Flags, 52),
        MEMBER(nFileOffset, 56),       MEMBER(nFileExtension, 58),
        MEMBER(lpstrDefExt, 60),       MEMBER(lCustData, 64),
        MEMBER(lpfnHook, 68),          MEMBER(lpTemplateName, 72),
    };
#undef MEMBER
    for (const Member& m : members) {
        EXPECT_EQ(m.ours, m.expected) << m.name;
        EXPECT_EQ(m.windows, m.expected) << m.name;
    }
    EXPECT_EQ(sizeof(OpenFileNameRecord), 76u);
}

struct Conversion {
    const char* name;
    Text text;
    std::string gbk;
};

TEST(AnsiConversion, GivesGbkAndBackWithInnerNuls) {
    const Conversion cases[] = {
        {"open title", u"打开文件", bytes({0xB4, 0xF2, 0xBF, 0xAA, 0xCE, 0xC4, 0xBC, 0xFE})},
        {"save title", u"保存文件", bytes({0xB1, 0xA3, 0xB4, 0xE6, 0xCE, 0xC4, 0xBC, 0xFE})},
        {"filter", Text(texts::kAllFilesFilter),
         bytes({0xCB, 0xF9, 0xD3, 0xD0, 0xCE, 0xC4, 0xBC, 0xFE}) +
             std::string(" (*.*)\0*.*\0", 11)},
        {"error box", u"错误！\r\n", bytes({0xB4, 0xED, 0xCE, 0xF3, 0xA3, 0xA1, 0x0D, 0x0A})},
        {"empty", u"", ""},
    };
    for (const Conversion& c : cases) {
        EXPECT_EQ(win32::ansiFromText(c.text), c.gbk) << c.name;
        EXPECT_EQ(win32::textFromAnsi(c.gbk), c.text) << c.name;
    }
}

// The Win32 conversions with a dialog function of the test's own: what the real dialog would
// receive from QDialog in this code page.
class GbkDialogs final : public CommonDialogs {
  public:
    std::string ansiFromText(TextView text) override { return win32::ansiFromText(text); }
    Text textFromAnsi(std::string_view b) override { return win32::textFromAnsi(b); }
    std::pmr::memory_resource& ansiMemory() override { return *std::pmr::new_delete_resource(); }
    std::int32_t showFileDialog(FileDialog, OpenFileNameRecord& record) override {
        auto* r = reinterpret_cast<OPENFILENAMEA*>(&record);
        seenSize = r->lStructSize;
        seenFlags = r->Flags;
        seenTitle = r->lpstrTitle;
        seenFilter.assign(r->lpstrFilter, 20);  // 19 bytes of filter and the NUL ending the list
        // "C:\照片\a.txt": 照 D5D5, 片 C6AC
        const std::string chosen = "C:\\" + bytes({0xD5, 0xD5, 0xC6, 0xAC}) + "\\a.txt";
        std::memcpy(r->lpstrFile, chosen.c_str(), chosen.size() + 1);
        return 1;
    }
    void showMessage(std::intptr_t, TextView text) override { messages.emplace_back(text); }
    std::intptr_t instanceHandle() override { return 0x400000; }
    Text executableFolder() override { return u"C:\\"; }

    DWORD seenSize = 0, seenFlags = 0;
    std::string seenTitle, seenFilter;
    std::vector<Text> messages;
};

TEST(QDialogGbk, TheDialogReceivesGbkAndThePathComesBack) {
    GbkDialogs dialogs;
    QDialog dialog(dialogs);
    const Text result = dialog.ShowOpen();
    EXPECT_EQ(dialogs.seenSize, 76u);
    EXPECT_EQ(dialogs.seenFlags, 6148u);
    EXPECT_EQ(dialogs.seenTitle, bytes({0xB4, 0xF2, 0xBF, 0xAA, 0xCE, 0xC4, 0xBC, 0xFE}));
    EXPECT_EQ(dialogs.seenFilter, bytes({0xCB, 0xF9, 0xD3, 0xD0, 0xCE, 0xC4, 0xBC, 0xFE}) +
                                      std::string(" (*.*)\0*.*\0\0", 12));
    EXPECT_EQ(result.substr(0, result.find(u'\0')), u"C:\\照片\\a.txt");
    // Untrimmed: the path's 13 bytes are 11 characters, then its NUL and the buffer's 240 spaces.
    EXPECT_EQ(result.size(), 254u - 2u);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST(Win32CommonDialogs, KnowsTheProgramsInstanceAndFolder) {
    win32::CommonDialogs dialogs;
    EXPECT_EQ(dialogs.instanceHandle(), reinterpret_cast<std::intptr_t>(GetModuleHandleW(nullptr)));
    const Text folder = dialogs.executableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), u'\\');
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(folder.c_str()));
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace
}  // namespace tarvane
