// The Windows file rename over MoveFileExW, with the name rules of Windows checked first so
// that the program behaves the same on Windows and under Wine.
#include "platform/win32/Rename.h"

#include <windows.h>

#include "base/Failure.h"
#include "base/InPlace.h"
#include "platform/win32/Wide.h"

namespace tarvane::win32 {

void renameInPlace(TextView from, TextView to) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "the W calls take UTF-16 code units");
    // Windows and Wine resolve ".." by text, so a typed extension such as "bak\..\..\x" must
    // not reach another folder; and Wine accepts names Windows refuses, so the rules are ours.
    if (!isStorableWindowsName(checkInPlace(from, to, kWindowsSeparators))) {
        throw Failure(kBadFileName);
    }
    if (!::MoveFileExW(wide(from).c_str(), wide(to).c_str(), 0)) {
        throwSystemFailure(::GetLastError());
    }
}

}  // namespace tarvane::win32
