// The main window's handlers, the load handler and the status-line rule.
#include "window/Frm_Main.h"

#include <limits>

#include "base/Failure.h"
#include "base/Texts.h"
#include "operations/AddExt.h"
#include "operations/ReplaceStr.h"
#include "operations/Search.h"
#include "operations/Undo.h"
#include "window/Browse.h"
#include "window/Clock.h"
#include "window/Links.h"

namespace tarvane {

namespace {

ControlId boxControl(TextBox box) {
    switch (box) {
        case TextBox::Path:
            return Txt_Path;
        case TextBox::Extension:
            return Txt_Ext;
        case TextBox::Find:
            return Txt_Replace1;
        case TextBox::Replacement:
            return Txt_Replace2;
    }
    throw Failure(texts::kInvalidCallOrArgument);
}

}  // namespace

Frm_Main::Frm_Main(Platform platform)
    : m_toolkit(platform.toolkit),
      m_files(platform.files),
      m_clock(platform.clock),
      m_shell(platform.shell),
      m_dialogs(platform.dialogs),
      m_listing(platform.files),
      m_journal(platform.state) {}

void Frm_Main::start() {
    // The controls must exist before Form_Load measures them, and the window is shown last, so the
    // adjusted layout is the first one seen. These steps run outside runHandler: a failure here
    // reaches the caller of start.
    m_toolkit.createWindow(kMainWindow, kControls, *this);
    Form_Load();
    m_toolkit.showWindow(Txt_Path);
}

void Frm_Main::Form_Load() {
    m_toolkit.hide(Btn_Open);
    const float buttonWidth = m_toolkit.width(Btn_Open);
    const float boxWidth = m_toolkit.width(Txt_Path);
    // Gives the path box the room of the hidden button. With the table's sizes 1095 + 7095 + 100 =
    // 8290, so the box, starting at 1560, ends at 9850, just inside the list's right edge at 9855.
    m_toolkit.setWidth(Txt_Path, buttonWidth + boxWidth + 100.0f);
}

template <class Body>
void Frm_Main::runHandler(Body&& body) noexcept {
    if (m_closing) {
        return;  // the window is on its way out: no further handler starts
    }
    const Nesting::Scope running(m_handlers);
    try {
        body();
    } catch (...) {
        // A failure that a handler's own failure path could not report ends the handler.
    }
}

void Frm_Main::onClick(ControlId id) {
    runHandler([&] {
        switch (id) {
            case Btn_Search:
                Btn_Search_Click();
                break;
            case Opt_AddExt:
                Opt_AddExt_Click();
                break;
            case Opt_ReplaceStr:
                Opt_ReplaceStr_Click();
                break;
            case Btn_Start:
                Btn_Start_Click();
                break;
            case Btn_About:
                Btn_About_Click();
                break;
            case Btn_SoftCustom:
                Btn_SoftCustom_Click();
                break;
            case Btn_Open:
                Btn_Open_Click();
                break;
            case Btn_Exit:
                Btn_Exit_Click();
                break;
            default:
                break;
        }
    });
}

void Frm_Main::onTimer(ControlId id) {
    runHandler([&] {
        if (id == Tmr_ShowTime) {
            Tmr_ShowTime_Timer();
        }
    });
}

void Frm_Main::onCloseRequest() {
    requestClose();
}

MenuItem Frm_Main::listMenuItem() {
    // Read from the state folder each time the menu opens: another window may have run or
    // undone since. A folder that cannot be read offers nothing.
    try {
        if (const std::optional<UndoOffer> offer = m_journal.offer()) {
            return MenuItem{Text(texts::kUndoMenu) + texts::kUndoMenuOpen + offer->folder +
                                texts::kUndoMenuBetween + decimal(offer->files) +
                                texts::kUndoMenuClose,
                            true};
        }
    } catch (...) {
    }
    return MenuItem{Text(texts::kUndoMenu), false};
}

void Frm_Main::onUndo() {
    runHandler([&] { Do_Undo(); });
}

void Frm_Main::requestClose() {
    if (m_closed) {
        return;
    }
    m_closing = true;
    if (!m_handlers.inside()) {
        closeIfAsked();
    }
}

void Frm_Main::closeIfAsked() {
    if (m_closing && !m_closed) {
        m_closed = true;
        m_toolkit.destroyWindow();
    }
}

void Frm_Main::Btn_Search_Click() {
    runSearch(*this, m_listing);
}

void Frm_Main::Opt_AddExt_Click() {
    m_operationMode = OperationMode::AddExt;
}

void Frm_Main::Opt_ReplaceStr_Click() {
    m_operationMode = OperationMode::ReplaceStr;
}

void Frm_Main::Btn_Start_Click() {
    switch (m_operationMode) {
        case OperationMode::AddExt:
            Do_AddExt();
            break;
        case OperationMode::ReplaceStr:
            Do_ReplaceStr();
            break;
        case OperationMode::None:
            break;  // no operation chosen yet: nothing runs and nothing is shown
    }
}

void Frm_Main::Do_AddExt() {
    runAddExt(*this, m_files, m_journal);
}

void Frm_Main::Do_Undo() {
    runUndo(*this, m_files, m_journal);
}

void Frm_Main::Do_ReplaceStr() {
    // Needs only the path separator, whereas Do_AddExt hands over the whole file interface.
    runReplaceStr(*this, m_files.separator());
}

void Frm_Main::Btn_Exit_Click() {
    requestClose();
}

void Frm_Main::Btn_About_Click() {
    showAuthor(*this, m_toolkit, m_shell);
}

void Frm_Main::Btn_SoftCustom_Click() {
    openCustomPage(m_toolkit, m_shell);
}

void Frm_Main::Btn_Open_Click() {
    browseForPath(m_toolkit, m_dialogs);
}

void Frm_Main::Tmr_ShowTime_Timer() {
    showClock(m_toolkit, m_clock);
}

Text Frm_Main::text(TextBox box) {
    return m_toolkit.text(boxControl(box));
}

void Frm_Main::setText(TextBox box, TextView text) {
    m_toolkit.setText(boxControl(box), text);
}

void Frm_Main::clearList() {
    m_toolkit.clearList(Lst_Result);
}

void Frm_Main::appendEntry(TextView text) {
    // The count is a signed 16-bit number: a 32,768th entry could be neither counted nor
    // addressed, so the list refuses it.
    if (m_toolkit.itemCount(Lst_Result) == std::numeric_limits<Int16>::max()) {
        throw Failure(texts::kOverflow);
    }
    m_toolkit.appendItem(Lst_Result, text);
}

void Frm_Main::recordListing(ListingRecord record) {
    m_listingRecord = std::move(record);
    m_listedNames.clear();
}

void Frm_Main::recordListedName(TextView name) {
    m_listedNames.emplace(name);
}

ListingRecord Frm_Main::listingRecord() {
    // Returns a copy, so a later recordListing does not change the record a caller already holds.
    return m_listingRecord;
}

bool Frm_Main::wasListed(TextView name) {
    return m_listedNames.find(name) != m_listedNames.end();
}

void Frm_Main::recordListedRename(TextView name, TextView newName) {
    const auto listed = m_listedNames.find(name);
    if (listed != m_listedNames.end()) {
        m_listedNames.erase(listed);
        m_listedNames.emplace(newName);
    }
}

void Frm_Main::showStatusNow() {
    m_toolkit.showHeldNow();
}

Int16 Frm_Main::entryCount() {
    return m_toolkit.itemCount(Lst_Result);
}

void Frm_Main::checkIndex(Int16 index) {
    if (index < 0 || index >= m_toolkit.itemCount(Lst_Result)) {
        throw Failure(texts::kSubscriptOutOfRange);
    }
}

Text Frm_Main::entry(Int16 index) {
    checkIndex(index);
    return m_toolkit.item(Lst_Result, index);
}

void Frm_Main::setEntry(Int16 index, TextView text) {
    checkIndex(index);
    m_toolkit.setItem(Lst_Result, index, text);
}

void Frm_Main::setStatusText(TextView text) {
    m_toolkit.setText(lbl_State, text);
}

// With the table's sizes the label's left edge becomes 240 + 9615 - 1260 = 8595. The label sizes
// itself to its text, so that edge moves with each new status.
void Frm_Main::alignStatusLine() {
    // lbl_State.Left = Lst_Result.Left + Lst_Result.Width - lbl_State.Width, which the toolkit
    // keeps true whenever the label is seen, without measuring texts that nobody sees.
    m_toolkit.alignRight(lbl_State, Lst_Result);
}

// A false result tells the running operation to stop, because the window is closing.
bool Frm_Main::processPendingEvents() {
    if (m_closing) {
        return false;
    }
    try {
        // Handlers delivered here may change the list, the boxes or the chosen mode, so a caller
        // should not rely on values read before.
        m_toolkit.processPendingEvents();
    } catch (...) {
        if (m_closing) {
            return false;  // the close wins: the caller must not report through the controls
        }
        throw;
    }
    // Read again after the events, since one of them may have been the close request.
    return !m_closing;
}

}  // namespace tarvane
