// The main window, written once for every toolkit: builds its controls from the control table,
// runs the handlers, and offers the operations their view of the window (WindowOps).
#pragma once

#include <functional>
#include <unordered_set>

#include "base/Nesting.h"
#include "operations/FolderListing.h"
#include "operations/Journal.h"
#include "operations/WindowOps.h"
#include "platform/Clock.h"
#include "platform/CommonDialogs.h"
#include "platform/Files.h"
#include "platform/Shell.h"
#include "platform/StateStore.h"
#include "platform/Toolkit.h"
#include "window/Controls.h"

namespace tarvane {

// The operation "开始操作" runs, a signed 16-bit number of the window: 0 until an option button is
// clicked, then the value of the one clicked last.
enum class OperationMode : Int16 { None = 0, AddExt = 1, ReplaceStr = 2 };

struct Platform {
    Toolkit& toolkit;
    Files& files;
    Clock& clock;
    Shell& shell;
    CommonDialogs& dialogs;
    // The user's state folder, where every add-extension run leaves its journal.
    StateStore& state;
};

class Frm_Main final : private WindowEvents, public WindowOps {
  public:
    explicit Frm_Main(Platform platform);
    Frm_Main(const Frm_Main&) = delete;
    Frm_Main& operator=(const Frm_Main&) = delete;

    // Creates the window and its controls, runs the load handler and shows the window.
    void start();

    OperationMode operationMode() const { return m_operationMode; }
    bool closed() const { return m_closed; }

    // WindowOps
    Text text(TextBox box) override;
    void setText(TextBox box, TextView text) override;
    void clearList() override;
    void appendEntry(TextView text) override;
    Int16 entryCount() override;
    Text entry(Int16 index) override;
    void setEntry(Int16 index, TextView text) override;
    void recordListing(ListingRecord record) override;
    void recordListedName(TextView name) override;
    ListingRecord listingRecord() override;
    bool wasListed(TextView name) override;
    void recordListedRename(TextView name, TextView newName) override;
    void setStatusText(TextView text) override;
    void alignStatusLine() override;
    void showStatusNow() override;
    bool processPendingEvents() override;

  private:
    // WindowEvents
    void onClick(ControlId id) override;
    void onTimer(ControlId id) override;
    void onCloseRequest() override;
    MenuItem listMenuItem() override;
    void onUndo() override;

    void Form_Load();
    void Btn_Search_Click();
    void Opt_AddExt_Click();
    void Opt_ReplaceStr_Click();
    void Btn_Start_Click();
    void Btn_About_Click();
    void Btn_SoftCustom_Click();
    void Btn_Open_Click();
    void Btn_Exit_Click();
    void Tmr_ShowTime_Timer();

    void Do_AddExt();
    void Do_ReplaceStr();
    void Do_Undo();

    // Runs one handler: nothing escapes it, and a close asked for inside it takes effect when
    // the outermost handler has returned.
    template <class Body>
    void runHandler(Body&& body) noexcept;
    void requestClose();
    // A close asked for takes effect: the window is destroyed, once.
    void closeIfAsked();
    void checkIndex(Int16 index);

    Toolkit& m_toolkit;
    Files& m_files;
    Clock& m_clock;
    Shell& m_shell;
    CommonDialogs& m_dialogs;
    FolderListing m_listing;
    // The runs of this window and every other, and what this window refuses to undo.
    Journal m_journal;
    // What the listing that filled Lst_Result listed: the only folder add extension renames in.
    ListingRecord m_listingRecord;
    // Every name that listing yielded, as the program's own renames have renamed them since.
    std::unordered_set<Text, TextHash, std::equal_to<>> m_listedNames;
    // Written only by the two option buttons, read only by Btn_Start.
    OperationMode m_operationMode = OperationMode::None;
    // The handlers running, one inside another when a handler lets events run.
    Nesting m_handlers{[this] { closeIfAsked(); }};
    bool m_closing = false;
    bool m_closed = false;
};

}  // namespace tarvane
