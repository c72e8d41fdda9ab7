// What QDialog needs of the system: the ANSI code page both ways, the open and save file dialogs
// called with a record in the OPENFILENAMEA layout, a message box, and the program's own instance
// handle and folder. Toolkit-neutral: no system header here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>

#include "base/Text.h"

namespace tarvane {

// The dialog record as the dialog function receives it: the first 76 bytes of OPENFILENAMEA,
// ending with lpTemplateName. On the 32-bit Windows build it is that structure byte for byte;
// on other builds it has the same members at the platform's own widths, so that a stand-in
// dialog receives an equivalent record. String members point to NUL-terminated ANSI text.
struct OpenFileNameRecord {
    std::uint32_t lStructSize;
    std::intptr_t hwndOwner;
    std::intptr_t hInstance;
    char* lpstrFilter;
    char* lpstrCustomFilter;
    std::uint32_t nMaxCustFilter;
    std::uint32_t nFilterIndex;
    char* lpstrFile;
    std::uint32_t nMaxFile;
    char* lpstrFileTitle;
    std::uint32_t nMaxFileTitle;
    char* lpstrInitialDir;
    char* lpstrTitle;
    std::uint32_t Flags;
    std::uint16_t nFileOffset;
    std::uint16_t nFileExtension;
    char* lpstrDefExt;
    std::intptr_t lCustData;
    std::uintptr_t lpfnHook;
    char* lpTemplateName;
};

inline constexpr std::uint32_t kOpenFileNameRecordSize = 76;

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(OpenFileNameRecord) == kOpenFileNameRecordSize);
static_assert(offsetof(OpenFileNameRecord, lStructSize) == 0);
static_assert(offsetof(OpenFileNameRecord, hwndOwner) == 4);
static_assert(offsetof(OpenFileNameRecord, hInstance) == 8);
static_assert(offsetof(OpenFileNameRecord, lpstrFilter) == 12);
static_assert(offsetof(OpenFileNameRecord, lpstrCustomFilter) == 16);
static_assert(offsetof(OpenFileNameRecord, nMaxCustFilter) == 20);
static_assert(offsetof(OpenFileNameRecord, nFilterIndex) == 24);
static_assert(offsetof(OpenFileNameRecord, lpstrFile) == 28);
static_assert(offsetof(OpenFileNameRecord, nMaxFile) == 32);
static_assert(offsetof(OpenFileNameRecord, lpstrFileTitle) == 36);
static_assert(offsetof(OpenFileNameRecord, nMaxFileTitle) == 40);
static_assert(offsetof(OpenFileNameRecord, lpstrInitialDir) == 44);
static_assert(offsetof(OpenFileNameRecord, lpstrTitle) == 48);
static_assert(offsetof(OpenFileNameRecord, Flags) == 52);
static_assert(offsetof(OpenFileNameRecord, nFileOffset) == 56);
static_assert(offsetof(OpenFileNameRecord, nFileExtension) == 58);
static_assert(offsetof(OpenFileNameRecord, lpstrDefExt) == 60);
static_assert(offsetof(OpenFileNameRecord, lCustData) == 64);
static_assert(offsetof(OpenFileNameRecord, lpfnHook) == 68);
static_assert(offsetof(OpenFileNameRecord, lpTemplateName) == 72);
#endif

enum class FileDialog { Open, Save };

class CommonDialogs {
  public:
    virtual ~CommonDialogs() = default;

    // The whole text in the ANSI code page (CP_ACP on Windows), inner NULs kept, no terminator
    // added.
    virtual std::string ansiFromText(TextView text) = 0;
    // The whole byte string back as text, inner NULs kept.
    virtual Text textFromAnsi(std::string_view bytes) = 0;
    // Where the ANSI copies of a record take their buffers from, so that a backend can tell
    // whether every copy was given back.
    virtual std::pmr::memory_resource& ansiMemory() = 0;

    // Loads the dialog function by name when called (GetOpenFileNameA or GetSaveFileNameA of
    // comdlg32.dll), calls it with the record and returns its value. Throws Failure, with the
    // system's description, when the function cannot be loaded.
    virtual std::int32_t showFileDialog(FileDialog which, OpenFileNameRecord& record) = 0;
    // A modal box with `text`, an OK button, no icon, and the caption "Tarvane".
    virtual void showMessage(std::intptr_t owner, TextView text) = 0;

    virtual std::intptr_t instanceHandle() = 0;
    // The folder that holds the program's executable file, without a trailing "\" unless it is
    // a drive's root.
    virtual Text executableFolder() = 0;
};

}  // namespace tarvane
