// The common dialogs on Windows: GetOpenFileNameA / GetSaveFileNameA loaded by name from
// comdlg32.dll when called, the ANSI code page (CP_ACP) both ways, MessageBoxW.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "base/Failure.h"
#include "platform/CommonDialogs.h"
#include "platform/win32/Handles.h"

namespace tarvane::win32 {

// The text in CP_ACP with explicit lengths, so that inner NULs pass; no terminator added.
std::string ansiFromText(TextView text);
Text textFromAnsi(std::string_view bytes);

class CommonDialogs final : public tarvane::CommonDialogs {
  public:
    std::string ansiFromText(TextView text) override { return win32::ansiFromText(text); }
    Text textFromAnsi(std::string_view bytes) override { return win32::textFromAnsi(bytes); }
    std::pmr::memory_resource& ansiMemory() override { return *std::pmr::new_delete_resource(); }
    std::int32_t showFileDialog(FileDialog which, OpenFileNameRecord& record) override;
    void showMessage(std::intptr_t owner, TextView text) override;
    std::intptr_t instanceHandle() override;
    Text executableFolder() override;

  private:
    Library m_comdlg32{"comdlg32.dll"};
};

}  // namespace tarvane::win32
