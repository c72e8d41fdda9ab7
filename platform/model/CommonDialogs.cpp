// The recording stand-in for the common dialogs.
#include "platform/model/CommonDialogs.h"

#include <cstring>

namespace tarvane::model {

void* CountingMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
    void* p = std::pmr::new_delete_resource()->allocate(bytes, alignment);
    m_bytesInUse += bytes;
    ++m_buffersInUse;
    return p;
}

void CountingMemory::do_deallocate(void* p, std::size_t bytes, std::size_t alignment) {
    std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
    m_bytesInUse -= bytes;
    --m_buffersInUse;
}

namespace {

std::optional<std::string> cString(const char* p) {
    if (p == nullptr) {
        return std::nullopt;
    }
    return std::string(p);
}

// A filter list: pairs of NUL-terminated texts, ended by an empty one. Like the real dialog, it
// reads on to the NUL pair, so a list must end in a NUL of its own or be empty.
std::optional<std::string> filterList(const char* p) {
    if (p == nullptr) {
        return std::nullopt;
    }
    if (p[0] == '\0') {
        return std::string();
    }
    const char* end = p;
    while (end[0] != '\0' || end[1] != '\0') {
        ++end;
    }
    return std::string(p, static_cast<std::size_t>(end - p) + 1);
}

}  // namespace

std::string CommonDialogs::ansiFromText(TextView text) {
    return utf8FromText(text);
}

Text CommonDialogs::textFromAnsi(std::string_view bytes) {
    return textFromUtf8(bytes);
}

std::int32_t CommonDialogs::showFileDialog(FileDialog which, OpenFileNameRecord& record) {
    if (unloadable) {
        throw *unloadable;
    }
    m_calls.push_back({which, record, filterList(record.lpstrFilter),
                       filterList(record.lpstrCustomFilter), cString(record.lpstrFile),
                       cString(record.lpstrFileTitle), cString(record.lpstrInitialDir),
                       cString(record.lpstrTitle), cString(record.lpstrDefExt),
                       cString(record.lpTemplateName), m_memory.buffersInUse()});
    return dialog ? dialog(record) : 0;
}

void CommonDialogs::showMessage(std::intptr_t owner, TextView text) {
    m_messages.push_back({owner, Text(text)});
}

}  // namespace tarvane::model
