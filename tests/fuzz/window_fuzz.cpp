// Fuzz target: the main window on the in-memory backend under what a user and a failing system
// can do: clicks of every button and option, texts typed into the four boxes, the close box,
// timer ticks, the list's menu and undo, actions that run inside the loops' event processing,
// and failure switches on every operation of the window, the files, the state folder, the shell
// and the dialogs. After every action: nothing escaped a handler, the list holds 0 to 32,767
// entries, every rename stayed in its folder and either appended "." and a typed extension to a
// listed name or gave back the name of a rename of a run, no file was lost, and from the close on
// nothing touched a control.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/ModelProgram.h"
#include "base/InPlace.h"
#include "base/Texts.h"
#include "tests/fuzz/Check.h"
#include "tests/fuzz/FuzzInput.h"
#include "window/Controls.h"

namespace {

using namespace tarvane;

constexpr int kMaxActions = 48;
// A run over the crowded folder costs as much as a thousand others: it gets few actions, so that
// its mutations do not take over the fuzzer's time.
constexpr int kMaxCrowdedActions = 6;
constexpr int kMaxDepth = 3;
constexpr std::size_t kMaxTextUnits = 64;
constexpr std::size_t kMaxListEntries = 32767;
// One more file than the list can hold, so that the search reaches its limit.
constexpr int kCrowdedFiles = 32768;
// The crowded folder costs a search of 32,768 names: one shape byte of 256 asks for it.
constexpr std::uint8_t kCrowdedShape = 0xC5;

constexpr ControlId kButtons[] = {Btn_Search, Btn_Start,      Opt_AddExt, Opt_ReplaceStr,
                                  Btn_About,  Btn_SoftCustom, Btn_Open,   Btn_Exit};
constexpr ControlId kBoxes[] = {Txt_Path, Txt_Ext, Txt_Replace1, Txt_Replace2};
constexpr model::Op kWindowOps[] = {
    model::Op::GetText,   model::Op::SetText,  model::Op::GetLeft,   model::Op::GetWidth,
    model::Op::SetLeft,   model::Op::SetWidth, model::Op::ClearList, model::Op::AppendItem,
    model::Op::ItemCount, model::Op::GetItem,  model::Op::SetItem,   model::Op::ProcessEvents,
};
constexpr model::Op kOps[] = {
    model::Op::GetText,      model::Op::SetText,      model::Op::GetLeft,
    model::Op::GetWidth,     model::Op::SetLeft,      model::Op::SetWidth,
    model::Op::ClearList,    model::Op::AppendItem,   model::Op::ItemCount,
    model::Op::GetItem,      model::Op::SetItem,      model::Op::ProcessEvents,
    model::Op::StartListing, model::Op::NextName,     model::Op::Rename,
    model::Op::RenameCommit, model::Op::IdentifyFile, model::Op::FlushFolder,
    model::Op::StateList,    model::Op::StateCreate,  model::Op::StateOpen,
    model::Op::StateRemove,  model::Op::StateRead,    model::Op::StateWrite,
    model::Op::StateExtend,  model::Op::StateMap,     model::Op::StateFlush,
    model::Op::StateLock,
};

// One run of the window: the backend, the window, and what the checks need to know of the past.
class Session {
  public:
    explicit Session(fuzz::FuzzInput& input)
        : m_input(input),
          m_separator((input.byte() & 1) != 0 ? u'/' : u'\\'),
          m_program({.separator = m_separator}) {
        const std::uint8_t shape = m_input.byte();
        // A folder whose name comes from the input, listed as a folder inside the first one.
        const Text sub = m_input.text(16);
        const Text root = m_separator == u'/' ? Text(u"/home/u") : Text(u"C:");
        const Text photos = root + m_separator + u"photos" + m_separator;
        addFolder(photos, {{sub, attributes::kDirectory}});
        addFolder(Text(1, m_separator));
        addFolder(Text(u"rel") + m_separator);
        addFolder(photos + sub + m_separator);
        if (shape == kCrowdedShape) {
            m_crowded = true;
            std::vector<model::File> crowd;
            for (int i = 0; i < kCrowdedFiles; ++i) {
                // In use: an add-extension run over them stops at the first, at once.
                crowd.push_back({decimal(i), 0, {}, true});
            }
            // Its names are not known to the checks: no rename from it can succeed, since every
            // file is in use, and counting it after every action would cost more than the run.
            Text folder = Text(u"many") + m_separator;
            m_folderTexts.push_back(folder);
            m_knownNames[folder];
            m_files.addFolder(std::move(folder), std::move(crowd));
        }
        m_dialogs.dialog = [this](OpenFileNameRecord& record) { return chooseInDialog(record); };
        m_main.start();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void run() {
        const int actions = m_crowded ? kMaxCrowdedActions : kMaxActions;
        for (int i = 0; i < actions && !m_input.empty(); ++i) {
            std::function<void()> action = readAction(0);
            try {
                action();
            } catch (...) {
                FUZZ_CHECK(!"an exception left a user action");
            }
            checkInvariants(true);
        }
        m_toolkit.closeBox();
        checkInvariants();
        FUZZ_CHECK(m_main.closed() && m_toolkit.destroyed());
    }

  private:
    void addFolder(Text folder, std::vector<model::File> entries = {}) {
        const std::size_t count = m_input.below(6);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t kind = m_input.byte();
            unsigned flags =
                kind & (attributes::kReadOnly | attributes::kHidden | attributes::kSystem);
            if ((kind & 8) != 0) {
                flags |= attributes::kDirectory;
            }
            entries.push_back({m_input.text(24), flags, {}, (kind & 16) != 0});
        }
        registerFolder(std::move(folder), std::move(entries));
    }

    void registerFolder(Text folder, std::vector<model::File> entries) {
        if (m_fileCounts.count(folder) != 0) {
            return;  // one text, one folder
        }
        std::set<Text>& known = m_knownNames[folder];
        for (const model::File& entry : entries) {
            known.insert(entry.name);
        }
        m_fileCounts[folder] = entries.size();
        m_folderTexts.push_back(folder);
        m_files.addFolder(std::move(folder), std::move(entries));
    }

    // A path the user might type: a folder of the model with or without its last separator, a
    // folder text that leaves it through "..", or any text.
    Text readPath() {
        const std::size_t choice = m_input.below(4);
        const Text& folder = m_folderTexts[m_input.below(m_folderTexts.size())];
        switch (choice) {
            case 0:
                return folder;
            case 1:
                return folder.substr(0, folder.size() - 1);
            case 2:
                return folder + u".." + m_separator + m_input.text(8);
            default:
                return m_input.text(kMaxTextUnits);
        }
    }

    Text readBoxText(ControlId box) {
        if (box == Txt_Path) {
            return readPath();
        }
        static const char16_t* const kCommon[] = {u"bak", u"jpg", u".", u"a", u"\\", u"/", u".."};
        if (m_input.below(2) == 0) {
            return kCommon[m_input.below(std::size(kCommon))];
        }
        return m_input.text(kMaxTextUnits);
    }

    // Reads one action from the input; the action runs later, at top level or inside the
    // window's event processing.
    std::function<void()> readAction(int depth) {
        const std::uint8_t op = m_input.byte();
        switch (op % 14) {
            case 0:
            case 1:
            case 2: {
                const ControlId button = kButtons[m_input.below(std::size(kButtons))];
                return [this, button] {
                    m_toolkit.click(button);
                    if (button == Btn_Exit) {
                        closeAsked();
                    }
                };
            }
            case 3:
            case 4: {
                const ControlId box = kBoxes[m_input.below(std::size(kBoxes))];
                Text text = readBoxText(box);
                if (box == Txt_Ext) {
                    m_typedExtensions.insert(text);
                }
                return [this, box, text] {
                    if (!m_toolkit.destroyed()) {
                        m_toolkit.type(box, text);
                    }
                };
            }
            case 5:
                return [this] {
                    m_toolkit.closeBox();
                    closeAsked();
                };
            case 6:
                return [this] { m_toolkit.tick(Tmr_ShowTime); };
            case 7: {
                const model::Op failing = kOps[m_input.below(std::size(kOps))];
                const int k = static_cast<int>(m_input.below(8)) + 1;
                return [this, failing, k] {
                    m_failures.failOn(failing, k);
                    m_armedFailure = true;
                };
            }
            case 8:
            case 9: {
                if (depth >= kMaxDepth) {
                    return [] {};
                }
                const long long pump = static_cast<long long>(m_input.below(16));
                std::function<void()> inner = readAction(depth + 1);
                return [this, pump, inner = std::move(inner)] {
                    // Pump 0: the next processing of events; n: the n-th after that.
                    auto nested = [this, inner] {
                        inner();
                        checkInvariants();
                    };
                    if (pump == 0) {
                        m_toolkit.post(nested);
                    } else {
                        m_toolkit.postAtPump(pump, nested);
                    }
                };
            }
            case 12:
                // The list's menu opens (it must not fail) and its item is chosen, as the
                // toolkit calls the window; the cast reaches its private base.
                return [this] {
                    if (!m_toolkit.destroyed()) {
                        static_cast<void>(((WindowEvents&)m_main).listMenuItem());
                        ((WindowEvents&)m_main).onUndo();
                    }
                };
            case 13:
                return [this] {
                    if (!m_toolkit.destroyed()) {
                        static_cast<void>(((WindowEvents&)m_main).listMenuItem());
                    }
                };
            case 10: {
                const std::uint8_t which = m_input.byte();
                return [this, which] {
                    if ((which & 1) != 0) {
                        m_shell.unreachable = Failure(u"模拟的故障");
                    } else {
                        m_shell.unreachable.reset();
                    }
                    if ((which & 2) != 0) {
                        m_dialogs.unloadable = Failure(u"模拟的故障");
                    } else {
                        m_dialogs.unloadable.reset();
                    }
                };
            }
            default: {
                Text date = m_input.text(16);
                Text time = m_input.text(16);
                m_dialogPath = readPath();
                return [this, date, time] { m_clock.set(date, time); };
            }
        }
    }

    // The open dialog: the user picks the path last read for it, as much of it as the buffer
    // the record offers can hold.
    std::int32_t chooseInDialog(OpenFileNameRecord& record) {
        if (record.lpstrFile == nullptr || record.nMaxFile == 0) {
            return 0;
        }
        std::string bytes;
        try {
            bytes = m_dialogs.ansiFromText(m_dialogPath);
        } catch (...) {
            return 0;
        }
        const std::size_t room = record.nMaxFile - 1;
        bytes.resize(std::min(bytes.size(), room));
        std::memcpy(record.lpstrFile, bytes.data(), bytes.size());
        record.lpstrFile[bytes.size()] = '\0';
        return 1;
    }

    // At top level every handler has returned, so the status line must be aligned too.
    void checkInvariants(bool topLevel = false) {
        FUZZ_CHECK(m_toolkit.touchesAfterDestroy() == 0);
        // From the close on, while the handlers under way unwind, no control is used.
        FUZZ_CHECK(!m_closeAsked || windowCalls() == m_windowCallsAtClose);
        const auto& list = m_toolkit.control(Lst_Result);
        const auto& label = m_toolkit.control(lbl_State);
        FUZZ_CHECK(list.items.size() <= kMaxListEntries);
        const int mode = static_cast<int>(m_main.operationMode());
        FUZZ_CHECK(mode >= 0 && mode <= 2);
        checkRenames();
        for (const auto& [folder, count] : m_fileCounts) {
            FUZZ_CHECK(m_files.names(folder).size() == count);
        }
        // Every status text the program sets is aligned at once (the design text stands at its
        // design place), unless a switched failure stopped the rule.
        if (!m_armedFailure && !m_toolkit.destroyed() && topLevel && !label.textHistory.empty()) {
            FUZZ_CHECK(label.left + label.width == list.left + list.width);
        }
        if (!m_toolkit.destroyed()) {
            FUZZ_CHECK(knownStatus(label.text));
        }
    }

    // The status line shows one of the program's texts: a fixed one, a count, a progress, or a
    // report with the description of a failure the model or the program raises.
    static bool knownStatus(TextView status) {
        const TextView fixed[] = {
            texts::kReady,      texts::kSearching,     texts::kSearchFailed,    texts::kNoExtension,
            texts::kPleaseWait, texts::kOperationDone, texts::kOperationFailed, texts::kBadInput,
            texts::kAuthorLine, texts::kNothingToUndo};
        for (TextView text : fixed) {
            if (status == text) {
                return true;
            }
        }
        auto between = [&](TextView prefix, TextView suffix, TextView& middle) {
            if (status.size() < prefix.size() + suffix.size() || !status.starts_with(prefix) ||
                !status.ends_with(suffix)) {
                return false;
            }
            middle = status.substr(prefix.size(), status.size() - prefix.size() - suffix.size());
            return true;
        };
        auto count = [](TextView digits) {
            if (digits.empty() || digits.size() > 5 || (digits.size() > 1 && digits[0] == u'0')) {
                return false;
            }
            long value = 0;
            for (char16_t unit : digits) {
                if (unit < u'0' || unit > u'9') {
                    return false;
                }
                value = value * 10 + (unit - u'0');
            }
            return value <= 32767;
        };
        TextView middle;
        if (between(texts::kSearchDonePrefix, texts::kSearchDoneSuffix, middle) ||
            between(texts::kUndoDonePrefix, texts::kUndoDoneSuffix, middle)) {
            return count(middle);
        }
        // An undo's report: why, and the file or folder it stopped at (none when the state
        // folder failed it).
        if (between(texts::kUndoFailedPrefix, texts::kUndoFailedSuffix, middle)) {
            const TextView why = middle.substr(0, middle.find(texts::kUndoFailedBetween));
            const TextView reasons[] = {texts::kRenamedFileGone,
                                        texts::kNotTheRenamedFile,
                                        texts::kOldNameTaken,
                                        texts::kRecordLost,
                                        texts::kUndoBusy,
                                        texts::kFolderReplaced,
                                        model::kFileNotFound,
                                        model::kFileExists,
                                        texts::kBadFileName,
                                        texts::kOutOfMemory,
                                        texts::kInvalidCallOrArgument,
                                        u"模拟的故障"};
            for (TextView reason : reasons) {
                if (why == reason) {
                    return true;
                }
            }
            return false;
        }
        if (between(Text(texts::kPleaseWait) + u'(', u")", middle)) {
            const std::size_t slash = middle.find(u'/');
            return slash != TextView::npos && count(middle.substr(0, slash)) &&
                   count(middle.substr(slash + 1));
        }
        if (between(Text(texts::kOperationFailed) + u'(', u")", middle)) {
            const TextView descriptions[] = {
                texts::kOverflow,    texts::kSubscriptOutOfRange, texts::kInvalidCallOrArgument,
                texts::kOutOfMemory, texts::kBadFileName,         u"模拟的故障"};
            for (TextView description : descriptions) {
                if (middle == description) {
                    return true;
                }
            }
        }
        return false;
    }

    // Every operation of the program on the window's controls, as the failure switch counts them.
    long long windowCalls() const {
        long long calls = 0;
        for (model::Op op : kWindowOps) {
            calls += m_failures.calls(op);
        }
        return calls;
    }

    void closeAsked() {
        if (!m_closeAsked) {
            m_closeAsked = true;
            m_windowCallsAtClose = windowCalls();
        }
    }

    void checkRenames() {
        const TextView separators = m_separator == u'/' ? kPosixSeparators : kWindowsSeparators;
        const auto& renames = m_files.renames();
        for (; m_checkedRenames < renames.size(); ++m_checkedRenames) {
            const model::Rename& rename = renames[m_checkedRenames];
            const PathParts from = splitPath(rename.from, separators);
            const PathParts to = splitPath(rename.to, separators);
            FUZZ_CHECK(from.folder == to.folder);
            auto known = m_knownNames.find(Text(from.folder));
            FUZZ_CHECK(known != m_knownNames.end());
            FUZZ_CHECK(known->second.count(Text(from.name)) == 1);
            // An undo gives back the name of a rename of a run, once.
            const auto ran = m_runRenames.find({rename.to, rename.from});
            if (ran != m_runRenames.end()) {
                m_runRenames.erase(ran);
                known->second.insert(Text(to.name));
                continue;
            }
            m_runRenames.insert({rename.from, rename.to});
            FUZZ_CHECK(rename.to.size() > rename.from.size() &&
                       TextView(rename.to).substr(0, rename.from.size()) == rename.from &&
                       rename.to[rename.from.size()] == u'.');
            FUZZ_CHECK(m_typedExtensions.count(rename.to.substr(rename.from.size() + 1)) == 1);
            // The file is now known by its new name, and can be renamed again under it.
            known->second.insert(Text(to.name));
        }
    }

    fuzz::FuzzInput& m_input;
    char16_t m_separator;
    ModelProgram m_program;
    model::FailureSwitch& m_failures = m_program.failures;
    model::Toolkit& m_toolkit = m_program.toolkit;
    model::Files& m_files = m_program.files;
    model::Clock& m_clock = m_program.clock;
    model::Shell& m_shell = m_program.shell;
    model::CommonDialogs& m_dialogs = m_program.dialogs;
    Frm_Main& m_main = m_program.window;

    std::vector<Text> m_folderTexts;
    std::map<Text, std::set<Text>> m_knownNames;
    // The renames of the runs that no undo gave back yet.
    std::multiset<std::pair<Text, Text>> m_runRenames;
    std::map<Text, std::size_t> m_fileCounts;
    std::set<Text> m_typedExtensions;
    std::size_t m_checkedRenames = 0;
    Text m_dialogPath;
    bool m_armedFailure = false;
    bool m_crowded = false;
    bool m_closeAsked = false;
    long long m_windowCallsAtClose = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    Session session(input);
    session.run();
    return 0;
}
