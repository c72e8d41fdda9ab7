// Common dialogs for tests: a recording stand-in. The "ANSI code page" is UTF-8 (the project's
// exact round trip), the dialog is a function the test supplies, every call and message box is
// recorded, the dialog function can be made unloadable, and the ANSI buffers are counted.
// Depends on no operating system.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/CommonDialogs.h"
#include "base/Failure.h"

namespace tarvane::model {

// Counts what is allocated from it and not yet given back.
class CountingMemory final : public std::pmr::memory_resource {
  public:
    std::size_t bytesInUse() const { return m_bytesInUse; }
    std::size_t buffersInUse() const { return m_buffersInUse; }

  private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    std::size_t m_bytesInUse = 0;
    std::size_t m_buffersInUse = 0;
};

// What a dialog call received, read while the call ran. A string member is its bytes up to the
// first NUL, the two filter lists up to the NUL pair that ends them; unset is a null pointer.
struct DialogCall {
    FileDialog which;
    OpenFileNameRecord record;  // its pointers are dangling once the call has returned
    std::optional<std::string> filter, customFilter, file, fileTitle, initialDir, title, defExt,
        templateName;
    std::size_t buffersInUse;  // ANSI buffers alive during the call
};

struct Message {
    std::intptr_t owner;
    Text text;
};

class CommonDialogs final : public tarvane::CommonDialogs {
  public:
    static constexpr std::intptr_t kInstance = 0x400000;

    std::string ansiFromText(TextView text) override;
    Text textFromAnsi(std::string_view bytes) override;
    std::pmr::memory_resource& ansiMemory() override { return m_memory; }
    std::int32_t showFileDialog(FileDialog which, OpenFileNameRecord& record) override;
    void showMessage(std::intptr_t owner, TextView text) override;
    std::intptr_t instanceHandle() override { return kInstance; }
    Text executableFolder() override { return folder; }

    // The dialog: gets the record it was called with, may write into its buffers, and returns
    // the dialog function's value. Without one the dialog is cancelled (0).
    std::function<std::int32_t(OpenFileNameRecord&)> dialog;
    // Set: the dialog function cannot be loaded and each call fails with it before any dialog.
    std::optional<Failure> unloadable;
    Text folder = u"C:\\Program Files\\Tarvane";

    const std::vector<DialogCall>& calls() const { return m_calls; }
    const std::vector<Message>& messages() const { return m_messages; }
    const CountingMemory& memory() const { return m_memory; }

  private:
    CountingMemory m_memory;
    std::vector<DialogCall> m_calls;
    std::vector<Message> m_messages;
};

}  // namespace tarvane::model
