// QDialog: one dialog record in the OPENFILENAMEA layout, offered as properties, and the Windows
// Open and Save file dialogs shown with it. Portable: the system is reached only through
// CommonDialogs, never through a system header.
#pragma once

#include <cstdint>
#include <optional>

#include "base/Text.h"
#include "base/Texts.h"
#include "platform/CommonDialogs.h"

namespace tarvane {

// OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, written by both methods.
inline constexpr std::uint32_t kDialogFlags = 6148;
inline constexpr std::int32_t kDefaultCapacity = 255;

class QDialog {
  public:
    // The record's members as the object holds them: numbers as numbers, each string member as
    // the program's text or unset (a null pointer in the record passed).
    struct Record {
        std::uint32_t lStructSize = kOpenFileNameRecordSize;
        std::int32_t hwndOwner = 0;
        std::int32_t hInstance = 0;
        std::optional<Text> lpstrFilter;
        std::optional<Text> lpstrCustomFilter;
        std::uint32_t nMaxCustFilter = 0;
        std::uint32_t nFilterIndex = 0;
        std::optional<Text> lpstrFile;
        std::uint32_t nMaxFile = 0;
        std::optional<Text> lpstrFileTitle;
        std::uint32_t nMaxFileTitle = 0;
        std::optional<Text> lpstrInitialDir;
        std::optional<Text> lpstrTitle;
        std::uint32_t Flags = 0;
        std::uint16_t nFileOffset = 0;
        std::uint16_t nFileExtension = 0;
        std::optional<Text> lpstrDefExt;
        std::int32_t lCustData = 0;
        std::int32_t lpfnHook = 0;
        std::optional<Text> lpTemplateName;
    };

    // Sets the defaults: the all-files filter, 254 spaces in File and FileTitle with room for
    // 255 bytes each, the program's instance and its executable's folder, an empty title.
    explicit QDialog(CommonDialogs& dialogs);
    QDialog(const QDialog&) = delete;
    QDialog& operator=(const QDialog&) = delete;

    void setFileTitle(Text vData);
    Text FileTitle() const;
    void setFile(Text vData);
    Text File() const;
    void setMaxFile(std::int32_t vData);
    std::int32_t MaxFile() const;
    void setFilter(Text vData);
    Text Filter() const;
    void setOwnerhWnd(std::int32_t vData);
    std::int32_t OwnerhWnd() const;
    void setAppInstance(std::int32_t vData);
    std::int32_t AppInstance() const;
    void setMaxFileTitle(std::int32_t vData);
    std::int32_t MaxFileTitle() const;
    void setInitialDir(Text vData);
    Text InitialDir() const;
    void setTitle(Text vData);
    Text Title() const;

    // Shows the Open dialog. Returns File as the dialog left it (the chosen path, a NUL and the
    // rest of the buffer) when the dialog reports success, otherwise the empty text. An error on
    // the way shows the error box and gives the empty text.
    Text ShowOpen();
    // The same with the Save dialog.
    Text ShowSave();

    // The record as it stands, for a look from outside; it changes only through the above.
    const Record& record() const { return m_record; }

  private:
    Text show(FileDialog which, TextView title);

    Record m_record;
    CommonDialogs& m_dialogs;  // the system the record is shown through, not part of the record
};

}  // namespace tarvane
