// The common dialogs on Windows: GetOpenFileNameA / GetSaveFileNameA loaded by name from
// comdlg32.dll when called, the ANSI code page (CP_ACP) both ways, MessageBoxW. Also the loaded
// library the other by-name callers share.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/CommonDialogs.h"
#include "base/Failure.h"

namespace tarvane::win32 {

// The text in CP_ACP with explicit lengths, so that inner NULs pass; no terminator added.
std::string ansiFromText(TextView text);
Text textFromAnsi(std::string_view bytes);

// A DLL loaded by name when first needed; given back when its owner ends.
class Library {
  public:
    explicit Library(const char* name) : m_name(name) {}
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library();

    // Loads the library on the first call that finds it and keeps it; throws Failure with the
    // system's description when the library or the entry point cannot be loaded.
    template <class Function>
    Function* entry(const char* function) {
        // Casting through void(*)() is the form of conversion the compiler accepts between
        // unrelated function types.
        return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(address(function)));
    }

  private:
    FARPROC address(const char* function);

    const char* m_name;
    HMODULE m_module = nullptr;
};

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
