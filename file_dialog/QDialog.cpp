// QDialog's properties and the two dialog methods: the per-call ANSI copy of the record, the
// dialog call, the strings taken back, and the error box.
#include "file_dialog/QDialog.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>
#include <string>

#include "base/Failure.h"

namespace tarvane {

namespace {

using Record = QDialog::Record;

// The eight string members: where the object holds each, where the record passed points to its
// ANSI copy, and the member that gives the room the dialog may write into it (if any).
struct StringMember {
    std::optional<Text> Record::*value;
    char* OpenFileNameRecord::*ansi;
    std::uint32_t Record::*capacity;
};

constexpr std::array<StringMember, 8> kStringMembers{{
    {&Record::lpstrFilter, &OpenFileNameRecord::lpstrFilter, nullptr},
    {&Record::lpstrCustomFilter, &OpenFileNameRecord::lpstrCustomFilter, &Record::nMaxCustFilter},
    {&Record::lpstrFile, &OpenFileNameRecord::lpstrFile, &Record::nMaxFile},
    {&Record::lpstrFileTitle, &OpenFileNameRecord::lpstrFileTitle, &Record::nMaxFileTitle},
    {&Record::lpstrInitialDir, &OpenFileNameRecord::lpstrInitialDir, nullptr},
    {&Record::lpstrTitle, &OpenFileNameRecord::lpstrTitle, nullptr},
    {&Record::lpstrDefExt, &OpenFileNameRecord::lpstrDefExt, nullptr},
    {&Record::lpTemplateName, &OpenFileNameRecord::lpTemplateName, nullptr},
}};

// The record as one dialog call receives it: a zeroed record with the numbers copied and each
// set string converted into a buffer of its own. Every buffer is given back when the copy goes
// out of scope, whichever way the call ends.
class AnsiCopy {
  public:
    AnsiCopy(const Record& values, CommonDialogs& dialogs) : m_dialogs(dialogs) {
        m_record.lStructSize = values.lStructSize;
        m_record.hwndOwner = values.hwndOwner;
        m_record.hInstance = values.hInstance;
        m_record.nMaxCustFilter = values.nMaxCustFilter;
        m_record.nFilterIndex = values.nFilterIndex;
        m_record.nMaxFile = values.nMaxFile;
        m_record.nMaxFileTitle = values.nMaxFileTitle;
        m_record.Flags = values.Flags;
        m_record.nFileOffset = values.nFileOffset;
        m_record.nFileExtension = values.nFileExtension;
        m_record.lCustData = values.lCustData;
        m_record.lpfnHook = static_cast<std::uint32_t>(values.lpfnHook);
        for (std::size_t i = 0; i < kStringMembers.size(); ++i) {
            const StringMember& member = kStringMembers[i];
            const std::optional<Text>& text = values.*member.value;
            if (!text) {
                continue;
            }
            std::pmr::string& buffer = m_buffers[i];
            const std::string bytes = dialogs.ansiFromText(*text);
            buffer.assign(bytes.data(), bytes.size());
            // A buffer the dialog writes into must be as large as the room the record claims
            // for it, even when a caller set a capacity beyond the text: the dialog trusts it.
            if (member.capacity != nullptr) {
                const std::size_t room = values.*member.capacity;
                if (room > buffer.size() + 1) {
                    buffer.resize(room - 1, '\0');
                }
            }
            m_record.*member.ansi = buffer.data();
        }
    }
    AnsiCopy(const AnsiCopy&) = delete;
    AnsiCopy& operator=(const AnsiCopy&) = delete;

    OpenFileNameRecord& record() { return m_record; }

    // Each set string member becomes its buffer as the dialog left it, converted back over the
    // buffer's whole length: nothing is trimmed at the first NUL.
    void takeBack(Record& values) const {
        for (std::size_t i = 0; i < kStringMembers.size(); ++i) {
            const StringMember& member = kStringMembers[i];
            if (values.*member.value) {
                values.*member.value = m_dialogs.textFromAnsi(m_buffers[i]);
            }
        }
    }

  private:
    CommonDialogs& m_dialogs;
    OpenFileNameRecord m_record{};
    std::pmr::memory_resource* m_memory = &m_dialogs.ansiMemory();
    std::array<std::pmr::string, kStringMembers.size()> m_buffers{
        std::pmr::string(m_memory), std::pmr::string(m_memory), std::pmr::string(m_memory),
        std::pmr::string(m_memory), std::pmr::string(m_memory), std::pmr::string(m_memory),
        std::pmr::string(m_memory), std::pmr::string(m_memory)};
};

}  // namespace

QDialog::QDialog(CommonDialogs& dialogs) : m_dialogs(dialogs) {
    m_record.hInstance = static_cast<std::int32_t>(dialogs.instanceHandle());
    m_record.lpstrFilter = Text(texts::kAllFilesFilter);
    m_record.lpstrFile = Text(254, u' ');
    m_record.nMaxFile = kDefaultCapacity;
    m_record.lpstrFileTitle = Text(254, u' ');
    m_record.nMaxFileTitle = kDefaultCapacity;
    m_record.lpstrInitialDir = dialogs.executableFolder();
    m_record.lpstrTitle = Text();
}

void QDialog::setFileTitle(Text vData) {
    m_record.lpstrFileTitle = std::move(vData);
}
Text QDialog::FileTitle() const {
    return m_record.lpstrFileTitle.value_or(Text());
}
void QDialog::setFile(Text vData) {
    m_record.lpstrFile = std::move(vData);
}
Text QDialog::File() const {
    return m_record.lpstrFile.value_or(Text());
}
void QDialog::setMaxFile(std::int32_t vData) {
    m_record.nMaxFile = static_cast<std::uint32_t>(vData);
}
std::int32_t QDialog::MaxFile() const {
    return static_cast<std::int32_t>(m_record.nMaxFile);
}
void QDialog::setFilter(Text vData) {
    m_record.lpstrFilter = std::move(vData);
}
Text QDialog::Filter() const {
    return m_record.lpstrFilter.value_or(Text());
}
void QDialog::setOwnerhWnd(std::int32_t vData) {
    m_record.hwndOwner = vData;
}
std::int32_t QDialog::OwnerhWnd() const {
    return m_record.hwndOwner;
}
void QDialog::setAppInstance(std::int32_t vData) {
    m_record.hInstance = vData;
}
std::int32_t QDialog::AppInstance() const {
    return m_record.hInstance;
}
void QDialog::setMaxFileTitle(std::int32_t vData) {
    m_record.nMaxFileTitle = static_cast<std::uint32_t>(vData);
}
std::int32_t QDialog::MaxFileTitle() const {
    return static_cast<std::int32_t>(m_record.nMaxFileTitle);
}
void QDialog::setInitialDir(Text vData) {
    m_record.lpstrInitialDir = std::move(vData);
}
Text QDialog::InitialDir() const {
    return m_record.lpstrInitialDir.value_or(Text());
}
void QDialog::setTitle(Text vData) {
    m_record.lpstrTitle = std::move(vData);
}
Text QDialog::Title() const {
    return m_record.lpstrTitle.value_or(Text());
}

Text QDialog::ShowOpen() {
    return show(FileDialog::Open, texts::kOpenFileTitle);
}

Text QDialog::ShowSave() {
    return show(FileDialog::Save, texts::kSaveFileTitle);
}

Text QDialog::show(FileDialog which, TextView title) {
    Text result;
    Text description;
    try {
        m_record.lpstrTitle = Text(title);
        m_record.Flags = kDialogFlags;
        std::int32_t answer = 0;
        {
            AnsiCopy copy(m_record, m_dialogs);
            answer = m_dialogs.showFileDialog(which, copy.record());
            copy.takeBack(m_record);
        }
        // 0 is a cancel, a close or a failed dialog: no error, and nothing more is asked.
        if (answer >= 1) {
            result = File();
        }
        return result;
    } catch (...) {
        description = describeFailure(std::current_exception());
    }
    m_dialogs.showMessage(m_record.hwndOwner, Text(texts::kErrorBoxPrefix) + description);
    return Text();
}

}  // namespace tarvane
