// The Win32 common dialogs and the by-name loading they rely on. comdlg32.dll is never imported
// when the program loads: a missing DLL is then a failure the program reports.
#include "platform/win32/CommonDialogs.h"

#include <commdlg.h>

#include <climits>
#include <cstddef>
#include <utility>

#include "platform/win32/Wide.h"

namespace tarvane::win32 {

// The record QDialog builds is passed as it stands: it must be OPENFILENAMEA's first 76 bytes.
static_assert(sizeof(void*) == 4, "the Windows program is the 32-bit build");
// Each field is compared by itself, so a field added, resized or moved in either record stops the
// build instead of shifting what the dialog reads and writes.
static_assert(offsetof(OPENFILENAMEA, lStructSize) == offsetof(OpenFileNameRecord, lStructSize));
static_assert(offsetof(OPENFILENAMEA, hwndOwner) == offsetof(OpenFileNameRecord, hwndOwner));
static_assert(offsetof(OPENFILENAMEA, hInstance) == offsetof(OpenFileNameRecord, hInstance));
static_assert(offsetof(OPENFILENAMEA, lpstrFilter) == offsetof(OpenFileNameRecord, lpstrFilter));
static_assert(offsetof(OPENFILENAMEA, lpstrCustomFilter) ==
              offsetof(OpenFileNameRecord, lpstrCustomFilter));
static_assert(offsetof(OPENFILENAMEA, nMaxCustFilter) ==
              offsetof(OpenFileNameRecord, nMaxCustFilter));
static_assert(offsetof(OPENFILENAMEA, nFilterIndex) == offsetof(OpenFileNameRecord, nFilterIndex));
static_assert(offsetof(OPENFILENAMEA, lpstrFile) == offsetof(OpenFileNameRecord, lpstrFile));
static_assert(offsetof(OPENFILENAMEA, nMaxFile) == offsetof(OpenFileNameRecord, nMaxFile));
static_assert(offsetof(OPENFILENAMEA, lpstrFileTitle) ==
              offsetof(OpenFileNameRecord, lpstrFileTitle));
static_assert(offsetof(OPENFILENAMEA, nMaxFileTitle) ==
              offsetof(OpenFileNameRecord, nMaxFileTitle));
static_assert(offsetof(OPENFILENAMEA, lpstrInitialDir) ==
              offsetof(OpenFileNameRecord, lpstrInitialDir));
static_assert(offsetof(OPENFILENAMEA, lpstrTitle) == offsetof(OpenFileNameRecord, lpstrTitle));
static_assert(offsetof(OPENFILENAMEA, Flags) == offsetof(OpenFileNameRecord, Flags));
// nFileOffset and nFileExtension are 16 bits each and share one 4-byte slot, at 56 and 58;
// lpstrDefExt follows at 60.
static_assert(offsetof(OPENFILENAMEA, nFileOffset) == offsetof(OpenFileNameRecord, nFileOffset));
static_assert(offsetof(OPENFILENAMEA, nFileExtension) ==
              offsetof(OpenFileNameRecord, nFileExtension));
static_assert(offsetof(OPENFILENAMEA, lpstrDefExt) == offsetof(OpenFileNameRecord, lpstrDefExt));
static_assert(offsetof(OPENFILENAMEA, lCustData) == offsetof(OpenFileNameRecord, lCustData));
static_assert(offsetof(OPENFILENAMEA, lpfnHook) == offsetof(OpenFileNameRecord, lpfnHook));
static_assert(offsetof(OPENFILENAMEA, lpTemplateName) ==
              offsetof(OpenFileNameRecord, lpTemplateName));
// The last shared field starts at 72 and its 4-byte pointer ends at 76. OPENFILENAMEA itself may
// go on after that, so its sizeof is no measure of the record; lStructSize tells the dialog which
// length it was given.
static_assert(offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == 76);

namespace {

// The conversion calls take their lengths as int. A larger size would turn negative, and -1 there
// means "up to the terminator", so it is refused before the cast.
int checkedLength(std::size_t length) {
    if (length > static_cast<std::size_t>(INT_MAX)) {
        throw Failure(texts::kOutOfMemory);
    }
    return static_cast<int>(length);
}

}  // namespace

std::string ansiFromText(TextView text) {
    // The conversion call rejects a length of 0 as an invalid argument, so empty text has to be
    // answered here.
    if (text.empty()) {
        return {};
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = checkedLength(text.size());
    // With no output buffer the call only measures. The number of bytes can differ from the number
    // of UTF-16 units: in code page 932 one kanji unit becomes two bytes.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        throwSystemFailure(GetLastError());
    }
    std::string ansi(static_cast<std::size_t>(bytes), '\0');
    // Same input and flags as the measuring call, so the result fills `ansi` exactly. Characters
    // the code page lacks are replaced without an error, so text may not come back the same
    // through textFromAnsi.
    WideCharToMultiByte(CP_ACP, 0, wide, length, ansi.data(), bytes, nullptr, nullptr);
    return ansi;
}

Text textFromAnsi(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    const int length = checkedLength(bytes.size());
    // Measured first, as in ansiFromText; a two-byte character of the code page gives one unit, so
    // `units` may be smaller than `length`.
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (units <= 0) {
        throwSystemFailure(GetLastError());
    }
    Text text(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()),
                        units);
    return text;
}

std::int32_t CommonDialogs::showFileDialog(FileDialog which, OpenFileNameRecord& record) {
    using DialogFunction = BOOL WINAPI(LPOPENFILENAMEA);
    // Looked up at each call, so a DLL or entry that cannot be loaded shows up here and not when
    // the program starts.
    DialogFunction* dialog = m_comdlg32.entry<DialogFunction>(
        which == FileDialog::Open ? "GetOpenFileNameA" : "GetSaveFileNameA");
    // The dialog works directly on the caller's record and the buffers it points to, which must
    // stay valid until it closes. Its result is passed on as it is: 0 stands for a cancelled
    // dialog as well as a failed one.
    return dialog(reinterpret_cast<LPOPENFILENAMEA>(&record));
}

void CommonDialogs::showMessage(std::intptr_t owner, TextView text) {
    // A TextView need not end in a terminator, which MessageBoxW requires, hence the copy. The
    // message shown stops at the first NUL inside the text.
    const std::wstring wide(reinterpret_cast<const wchar_t*>(text.data()), text.size());
    MessageBoxW(reinterpret_cast<HWND>(owner), wide.c_str(),
                reinterpret_cast<const wchar_t*>(texts::kAppTitle), MB_OK);
}

std::intptr_t CommonDialogs::instanceHandle() {
    // The handle of the program's own executable. GetModuleHandleW adds no reference, so the
    // caller must not free it.
    return reinterpret_cast<std::intptr_t>(GetModuleHandleW(nullptr));
}

Text CommonDialogs::executableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            throwSystemFailure(GetLastError());
        }
        // A path that does not fit is cut off and the buffer's full size returned, so only a
        // smaller length proves it complete. Otherwise the buffer doubles, 260, 520, 1040, and the
        // call is repeated.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // For "C:\Tools\app.exe" the cut is 8 and the result "C:\Tools", with no backslash at its end.
    // For "C:\app.exe" the cut is 2, raised to 3 below, and the result "C:\". A caller adding a
    // file name has to handle both endings.
    std::size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos) {
        return {};
    }
    // A drive's root keeps its backslash: "C:" alone would name the drive's current folder.
    if (cut > 0 && path[cut - 1] == L':') {
        ++cut;
    }
    return Text(reinterpret_cast<const char16_t*>(path.data()), cut);
}

}  // namespace tarvane::win32
