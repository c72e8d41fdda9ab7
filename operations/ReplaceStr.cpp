// The replace operation: the fifteen step bodies and the one loop that drives them through the
// step table.
#include "operations/ReplaceStr.h"

#include "base/Failure.h"
#include "base/Texts.h"
#include "operations/Replace.h"

namespace tarvane {

void ReplaceStrRun::run() noexcept {
    int step = 1;
    while (step != kRunEnds) {
        const ReplaceStep& row = kReplaceSteps[static_cast<std::size_t>(step)];
        try {
            switch (runStep(step)) {
                case Outcome::Then:
                    step = row.then;
                    break;
                case Outcome::Otherwise:
                    step = row.otherwise;
                    break;
                case Outcome::Stop:
                    return;
            }
        } catch (...) {
            reportFailure(std::current_exception());
            step = row.afterFailure;
        }
    }
}

ReplaceStrRun::Outcome ReplaceStrRun::runStep(int step) {
    switch (step) {
        case 1: {
            const Text find = m_window.text(TextBox::Find);
            const Text replacement = m_window.text(TextBox::Replacement);
            return find.empty() || replacement.empty() ? Outcome::Otherwise : Outcome::Then;
        }
        case 2:
            m_window.setStatusText(texts::kBadInput);
            return Outcome::Then;
        case 3:
            m_window.alignStatusLine();
            return Outcome::Then;
        case 4:
            m_window.setStatusText(texts::kPleaseWait);
            return Outcome::Then;
        case 5:
            m_window.alignStatusLine();
            return Outcome::Then;
        case 6:
            m_bound = sub16(m_window.entryCount(), 1);
            m_index = 0;
            return m_index > m_bound ? Outcome::Otherwise : Outcome::Then;
        case 7:
            m_workingIsEntry = false;
            m_working = m_window.entry(m_index);
            m_workingIsEntry = true;
            return Outcome::Then;
        case 8: {
            // Built aside first: a failure leaves the working text as step 7 read it.
            const Text find = m_window.text(TextBox::Find);
            const Text replacement = m_window.text(TextBox::Replacement);
            m_working = replaceInFileName(m_working, find, replacement, m_separator);
            return Outcome::Then;
        }
        case 9: {
            const Int16 count = m_window.entryCount();
            m_window.setStatusText(Text(texts::kPleaseWait) + u'(' + decimal(m_index) + u'/' +
                                   decimal(count) + u')');
            return Outcome::Then;
        }
        case 10:
            m_window.alignStatusLine();
            return Outcome::Then;
        case 11:
            // After a failed read the working text is still another entry's (or empty): writing
            // it would put a wrong name into this entry, so the entry keeps its own text.
            if (m_workingIsEntry) {
                m_window.setEntry(m_index, m_working);
            }
            return Outcome::Then;
        case 12:
            // A close asked for inside the events: no later step may touch a control.
            return m_window.processPendingEvents() ? Outcome::Then : Outcome::Stop;
        case 13:
            m_index = add16(m_index, 1);
            return m_index <= m_bound ? Outcome::Then : Outcome::Otherwise;
        case 14:
            m_window.setStatusText(texts::kOperationDone);
            return Outcome::Then;
        case 15:
            m_window.alignStatusLine();
            return Outcome::Then;
        default:
            throw Failure(texts::kInvalidCallOrArgument);
    }
}

void ReplaceStrRun::reportFailure(std::exception_ptr failure) noexcept {
    // A report that fails itself is not reported again (that could go on for ever): the run
    // goes on with the table's step, the status line showing whatever part of the report landed.
    try {
        showStatus(m_window,
                   Text(texts::kOperationFailed) + u'(' + describeFailure(failure) + u')');
    } catch (...) {
    }
}

void runReplaceStr(WindowOps& window, char16_t separator) {
    ReplaceStrRun(window, separator).run();
}

}  // namespace tarvane
