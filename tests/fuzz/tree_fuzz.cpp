// Fuzz target: the main window on the in-memory toolkit over the real Linux file layer and a real
// temporary tree. Sees the window, the in-memory toolkit and the Linux file layer; no real toolkit.
//
// The input's first four bytes choose which files of the tree exist; the rest is a sequence of
// user actions: folder texts typed into the path box in the forms users type them, searches,
// the option buttons, texts typed into the extension and replace boxes, starts of the chosen
// operation, actions that run inside the loops' event processing (another search, another
// folder typed, another start), and another process swapping two folders of the tree there.
// After every add-extension run: every change in the whole tree is a file named by an entry
// (the listed folder text + a plain name) of the listed folder, wherever that folder now
// stands, renamed to its name + "." + the extension, same inode and contents, in list order up
// to the first rename that cannot succeed. Outside those runs nothing in the tree changes. A
// search with no other action run inside it lists exactly its folder's files. Searches run only
// over folder texts of the tree: the empty path box would list "/", the machine's own files.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ModelProgram.h"
#include "base/Failure.h"
#include "base/Text.h"
#include "base/Texts.h"
#include "platform/posix/Files.h"
#include "tests/fuzz/Check.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/RealFolder.h"
#include "tests/posix/TempFolder.h"
#include "window/Controls.h"
#include "window/Frm_Main.h"

namespace {

using namespace tarvane;

constexpr int kMaxActions = 32;
constexpr int kMaxDepth = 3;

using fuzz::escaped;

std::string escaped(TextView text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(unit));
            out += hex;
        }
    }
    return out;
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "tree_fuzz: %s: %s\n", what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

void require(bool ok, const char* what, const std::string& path) {
    if (!ok) {
        fail(what, escaped(path) + " (" + std::strerror(errno) + ")");
    }
}

using fuzz::Node;
using fuzz::Tree;

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Everything under the base folder by relative path ("" is the base folder itself).
Tree snapshot(const std::string& base) {
    struct stat info;
    require(::stat(base.c_str(), &info) == 0, "stat", base);
    Tree tree = fuzz::treeUnder(base);
    tree[""] = Node{'d', info.st_dev, info.st_ino, {}};
    return tree;
}

std::string differences(const Tree& before, const Tree& after) {
    std::string changes;
    for (const auto& [key, node] : before) {
        const auto found = after.find(key);
        if (found == after.end()) {
            changes += " -" + escaped(key);
        } else if (!(found->second == node)) {
            changes += " ~" + escaped(key);
        }
    }
    for (const auto& [key, node] : after) {
        if (before.count(key) == 0) {
            changes += " +" + escaped(key);
        }
    }
    return changes;
}

using tarvane::fuzz::removeTree;

// The folder all inputs share, named once as a canonical absolute path; each input makes it,
// builds its tree in it and removes it again, so that nothing is left once a run ends.
const std::string& baseFolder() {
    static const tarvane::posix::TempFolder folder;
    static const std::string base = [] {
        char real[PATH_MAX];
        require(::realpath(folder.path().c_str(), real) != nullptr, "realpath", folder.path());
        return std::string(real);
    }();
    return base;
}

// The base folder as a path relative to the current folder ("../../tmp/..."), so that relative
// folder texts are tried without changing the process's current folder, which libFuzzer's own
// relative paths depend on.
const std::string& relativeBase() {
    static const std::string relative = [] {
        char cwd[PATH_MAX];
        require(::getcwd(cwd, sizeof cwd) != nullptr, "getcwd", ".");
        std::string up;
        for (const char* at = cwd; *at != '\0'; ++at) {
            if (*at == '/' && at[1] != '\0') {
                up += "../";
            }
        }
        return up + baseFolder().substr(1);
    }();
    return relative;
}

// The tree under the base folder. Its folders always exist; each optional entry exists when
// its bit of the input's mask is set. Every file holds its own path, so that contents tell
// files apart.
struct Folder {
    const char* path;    // under t/; "" is t itself
    const char* inside;  // a sub-folder, for the "sub/.." form
};
constexpr Folder kFolders[] = {
    {"", "a"},           {"a", "sub"},   {"a/sub", nullptr}, {"b", "deep"},
    {"b/deep", nullptr}, {"c", nullptr}, {"w\\x", nullptr},  {"d\xff", nullptr},
};

struct Optional {
    const char* path;
    const char* linkTarget;  // nullptr: a file
};
constexpr Optional kOptional[] = {
    {"t/a/1", nullptr},        {"t/a/2", nullptr},        {"t/a/a.txt", nullptr},
    {"t/a/\\", nullptr},       {"t/a/x\\y", nullptr},     {"t/a/..\\", nullptr},
    {"t/a/.hidden", nullptr},  {"t/a/...", nullptr},      {"t/a/ ", nullptr},
    {"t/a/ b ", nullptr},      {"t/a/a.", nullptr},       {"t/a/\xff", nullptr},
    {"t/a/\xc3\xa9", nullptr}, {"t/a/1.bak", nullptr},    {"t/a/ln", "1"},
    {"t/a/dl", "../b"},        {"t/a/broken", "nowhere"}, {"t/a/sub/inner", nullptr},
    {"t/a/sub/1", nullptr},    {"t/b/1", nullptr},        {"t/b/2", nullptr},
    {"t/b/z", nullptr},        {"t/b/deep/1", nullptr},   {"t/c/1", nullptr},
    {"t/w\\x/1", nullptr},     {"t/w\\x/\\", nullptr},    {"t/d\xff/1", nullptr},
    {"t/top", nullptr},        {"outside", nullptr},      {"t/b/up", "../a/1"},
};

void buildTree(const std::string& base, std::uint32_t mask) {
    for (const Folder& folder : kFolders) {
        const std::string path = base + "/t" + (*folder.path != '\0' ? "/" : "") + folder.path;
        require(::mkdir(path.c_str(), 0755) == 0, "mkdir", path);
    }
    for (std::size_t i = 0; i < std::size(kOptional); ++i) {
        if ((mask >> i & 1) == 0) {
            continue;
        }
        const std::string path = base + "/" + kOptional[i].path;
        if (kOptional[i].linkTarget != nullptr) {
            require(::symlink(kOptional[i].linkTarget, path.c_str()) == 0, "symlink", path);
            continue;
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        require(fd >= 0, "create", path);
        const std::string contents = kOptional[i].path;
        require(
            ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size()),
            "write", path);
        ::close(fd);
    }
}

// The texts typed into the extension and replace boxes: separators, dots, blanks, names of the
// tree, a stray byte, a lone surrogate, a NUL, and two stray bytes that spell a UTF-8 sequence.
const Text kTypedTexts[] = {
    u"bak",   u"jpg",        u".", u"..",     u"/",      u"\\",          u"a/b",
    u"../x",  u" ",          u"1", u"2",      u"a",      u"b",           u"x\\y",
    u"\\..",  u"\U0001F600", u"é", u"\xDCFF", u"\xD800", Text(1, u'\0'), u"\xDCC3\xDCA9",
    u"1.bak", u"sub/inner",
};

class Session {
  public:
    Session(fuzz::FuzzInput& input, const std::string& base)
        : m_input(input),
          m_base(base),
          m_tree(textFromUtf8(base + "/t")),
          m_relativeTree(textFromUtf8(relativeBase() + "/t")) {
        std::uint32_t mask = 0;
        for (int i = 0; i < 4; ++i) {
            mask |= static_cast<std::uint32_t>(m_input.byte()) << (8 * i);
        }
        buildTree(base, mask);
        m_expected = snapshot(m_base);
        m_main.start();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void run() {
        for (int i = 0; i < kMaxActions && !m_input.empty(); ++i) {
            perform(readAction(0));
            checkTreeAsExpected("after an action");
        }
        m_toolkit.closeBox();
        FUZZ_CHECK(m_main.closed() && m_toolkit.destroyed());
        checkTreeAsExpected("after the close");
    }

  private:
    static void perform(const std::function<void()>& action) {
        try {
            action();
        } catch (...) {
            FUZZ_CHECK(!"an exception left a user action");
        }
    }

    void checkTreeAsExpected(const char* when) {
        const Tree now = snapshot(m_base);
        if (now != m_expected) {
            fail("the tree changed outside an add-extension run",
                 std::string(when) + ":" + differences(m_expected, now));
        }
    }

    // A folder of the tree as a user types it.
    Text readPath() {
        const Folder& folder = kFolders[m_input.below(std::size(kFolders))];
        const Text name = textFromUtf8(folder.path);
        const Text tail = name.empty() ? Text() : u"/" + name;
        const Text whole = m_tree + tail;
        switch (m_input.below(10)) {
            case 0:
                return whole;
            case 1:
                return whole + u"/";
            case 2:
                return m_tree + u"//" + name;
            case 3:
                return m_tree + u"/./" + name + (name.empty() ? u"" : u"/");
            case 4:
                if (folder.inside != nullptr) {
                    return whole + u"/" + textFromUtf8(folder.inside) + u"/..";
                }
                return whole + u"/../" + whole.substr(whole.rfind(u'/') + 1);
            case 5:
                return m_relativeTree + tail;
            case 6:
                return u"./" + m_relativeTree + tail + u"/";
            case 7:
                return m_tree + u"/a/dl" + (m_input.below(2) == 0 ? u"" : u"/");
            case 8:
                return m_tree + u"/missing";
            default:
                return whole + u"//";
        }
    }

    Text readText() {
        if (m_input.below(3) == 0) {
            return m_input.text(16);
        }
        return kTypedTexts[m_input.below(std::size(kTypedTexts))];
    }

    std::function<void()> typing(ControlId box, Text text) {
        return [this, box, text] { m_toolkit.type(box, text); };
    }

    std::function<void()> clicking(ControlId button) {
        return [this, button] { m_toolkit.click(button); };
    }

    std::function<void()> readAction(int depth) {
        switch (m_input.byte() % 16) {
            case 0:
            case 1:
            case 2:
                return typing(Txt_Path, readPath());
            case 3:
            case 4:
                return [this] { search(); };
            case 5:
                return clicking(Opt_AddExt);
            case 6:
                return clicking(Opt_ReplaceStr);
            case 7:
                return typing(Txt_Ext, readText());
            case 8:
                return typing(Txt_Replace1, readText());
            case 9:
                return typing(Txt_Replace2, readText());
            case 10:
            case 11:
                return [this] { start(); };
            case 12:
            case 13:
            case 14: {
                if (depth >= kMaxDepth) {
                    return [] {};
                }
                const long long pump = static_cast<long long>(m_input.below(6));
                std::function<void()> inner = readAction(depth + 1);
                return [this, pump, inner = std::move(inner)] {
                    // Pump 0: the next processing of events; n: the n-th after that.
                    auto nested = [this, inner] {
                        ++m_nestedRuns;
                        perform(inner);
                    };
                    if (pump == 0) {
                        m_toolkit.post(nested);
                    } else {
                        m_toolkit.postAtPump(pump, nested);
                    }
                };
            }
            default: {
                const std::size_t first = m_input.below(std::size(kFolders));
                const std::size_t second = m_input.below(std::size(kFolders));
                return [this, first, second] { swapFolders(first, second); };
            }
        }
    }

    // "开始搜索", only over a folder text of the tree. The search reads the path box once, at
    // once, and an empty box (as the window opens, or emptied by a failure) lists the root
    // folder "/": a run there would rename the machine's own files.
    void search() {
        const Text typed = m_toolkit.control(Txt_Path).text;
        for (const Text& tree : {m_tree, m_relativeTree, u"./" + m_relativeTree}) {
            if (typed == tree || typed.starts_with(tree + u'/')) {
                const long long nestedBefore = m_nestedRuns;
                m_toolkit.click(Btn_Search);
                if (m_nestedRuns == nestedBefore) {
                    checkListing();
                }
                return;
            }
        }
    }

    // A search that ran to its end with no other action inside it: the list holds the listed
    // folder's text + the name of each of its entries that is no folder (a link to a folder
    // counts as one), hidden ones included, each once; the count shown is the list's.
    void checkListing() {
        const Text status = m_toolkit.control(lbl_State).text;
        if (!status.starts_with(texts::kSearchDonePrefix)) {
            return;
        }
        const ListingRecord record = m_main.listingRecord();
        std::vector<Text> entries = m_toolkit.control(Lst_Result).items;
        FUZZ_CHECK(record.folder == m_toolkit.control(Txt_Path).text);
        FUZZ_CHECK(status == Text(texts::kSearchDonePrefix) +
                                 decimal(static_cast<long long>(entries.size())) +
                                 texts::kSearchDoneSuffix);
        std::vector<Text> expected;
        const Listed listed = findListed(m_expected, record);
        if (record.identity) {
            FUZZ_CHECK(listed.key.has_value());
            for (const auto& [key, node] : m_expected) {
                const std::size_t slash = key.rfind('/');
                const std::string parent = slash == std::string::npos ? "" : key.substr(0, slash);
                if (key.empty() || parent != *listed.key || node.kind == 'd') {
                    continue;
                }
                struct stat target;
                if (node.kind == 'l' && ::stat((m_base + "/" + key).c_str(), &target) == 0 &&
                    S_ISDIR(target.st_mode)) {
                    continue;
                }
                expected.push_back(record.folder + textFromUtf8(key.substr(slash + 1)));
            }
        }
        std::sort(entries.begin(), entries.end());
        std::sort(expected.begin(), expected.end());
        if (entries != expected) {
            std::string listedNames;
            for (const Text& entry : entries) {
                listedNames += " " + escaped(entry);
            }
            fail("the search listed other entries than the folder's files",
                 escaped(record.folder) + ":" + listedNames);
        }
    }

    // Another process exchanges two folders of the tree (a parent with its child is refused).
    void swapFolders(std::size_t first, std::size_t second) {
        checkTreeAsExpected("before a swap");
        auto path = [this](std::size_t i) {
            return m_base + "/t" + (*kFolders[i].path != '\0' ? "/" : "") + kFolders[i].path;
        };
        ::renameat2(AT_FDCWD, path(first).c_str(), AT_FDCWD, path(second).c_str(), RENAME_EXCHANGE);
        m_expected = snapshot(m_base);
    }

    // "开始操作": in add-extension mode the run is checked against the tree before it.
    void start() {
        if (m_main.operationMode() != OperationMode::AddExt) {
            m_toolkit.click(Btn_Start);
            return;
        }
        checkTreeAsExpected("before an add-extension run");
        const Tree before = m_expected;
        const ListingRecord record = m_main.listingRecord();
        const std::vector<Text> entries = m_toolkit.control(Lst_Result).items;
        const Text extension = m_toolkit.control(Txt_Ext).text;
        const Text path = m_toolkit.control(Txt_Path).text;
        // A second guard beside the one on the searches: this target renames real files as
        // root, so it never runs over a list that no folder of its own tree filled.
        if (!entries.empty() && (!record.identity || !findListed(before, record).key)) {
            return;
        }
        // The names of the entries that stand for listed files, as the window's record says
        // (the search tests pin that record to what the listing yielded).
        std::set<Text> names;
        for (const Text& entry : entries) {
            if (entry.starts_with(record.folder)) {
                const TextView name = TextView(entry).substr(record.folder.size());
                if (m_main.wasListed(name)) {
                    names.insert(Text(name));
                }
            }
        }
        m_toolkit.click(Btn_Start);
        const Tree after = snapshot(m_base);
        checkAddExt(before, after, record, entries, extension, path, std::move(names));
        m_expected = after;
    }

    // Where the listed folder stands in the tree now, found by its identity; and whether its
    // text still names it, so that a run can hold it.
    struct Listed {
        std::optional<std::string> key;
        bool held = false;
    };

    Listed findListed(const Tree& tree, const ListingRecord& record) const {
        Listed listed;
        if (!record.identity) {
            return listed;
        }
        for (const auto& [key, node] : tree) {
            if (node.kind == 'd' &&
                static_cast<std::uint64_t>(node.device) == record.identity->volume &&
                static_cast<std::uint64_t>(node.inode) == record.identity->object) {
                listed.key = key;
            }
        }
        if (!listed.key || record.folder.find(u'\0') != Text::npos) {
            return listed;
        }
        std::string text;
        try {
            text = utf8FromText(record.folder);
        } catch (const Failure&) {
            return listed;
        }
        struct stat info;
        listed.held = ::stat(text.empty() ? "." : text.c_str(), &info) == 0 &&
                      S_ISDIR(info.st_mode) &&
                      static_cast<std::uint64_t>(info.st_dev) == record.identity->volume &&
                      static_cast<std::uint64_t>(info.st_ino) == record.identity->object;
        return listed;
    }

    // The tree after one more rename: the entry's name in the listed folder given the name +
    // "." + the extension; nothing when that rename cannot succeed. Which names the listing
    // yielded is the window's record (the window tests pin that record to the listing).
    static std::optional<Tree> renamedOnce(const Tree& tree, const Listed& listed,
                                           const ListingRecord& record, TextView entry,
                                           TextView extension, const std::set<Text>& names) {
        if (!listed.held || !entry.starts_with(record.folder)) {
            return std::nullopt;
        }
        const TextView name = entry.substr(record.folder.size());
        if (names.count(Text(name)) == 0) {
            return std::nullopt;
        }
        const Text newName = Text(name) + u'.' + Text(extension);
        auto plain = [](TextView n) {
            return !n.empty() && n != u"." && n != u".." && n.find(u'/') == TextView::npos &&
                   n.find(u'\0') == TextView::npos;
        };
        if (!plain(name) || !plain(newName)) {
            return std::nullopt;
        }
        std::string oldBytes;
        std::string newBytes;
        try {
            oldBytes = utf8FromText(name);
            newBytes = utf8FromText(newName);
        } catch (const Failure&) {
            return std::nullopt;
        }
        if (newBytes.size() > NAME_MAX) {
            return std::nullopt;
        }
        const std::string oldKey = joined(*listed.key, oldBytes);
        const std::string newKey = joined(*listed.key, newBytes);
        const auto old = tree.find(oldKey);
        if (old == tree.end() || old->second.kind == 'd' || tree.count(newKey) != 0) {
            return std::nullopt;
        }
        Tree next = tree;
        next[newKey] = old->second;
        next.erase(oldKey);
        return next;
    }

    void checkAddExt(const Tree& before, const Tree& after, const ListingRecord& record,
                     const std::vector<Text>& entries, const Text& extension, const Text& path,
                     std::set<Text> names) {
        const Text status = m_toolkit.control(lbl_State).text;
        if (extension.empty()) {
            if (after != before) {
                fail("an empty extension changed the tree", differences(before, after));
            }
            FUZZ_CHECK(status == texts::kNoExtension);
            FUZZ_CHECK(m_toolkit.control(Txt_Path).text == path);
            return;
        }
        const Listed listed = findListed(before, record);
        Tree current = before;
        std::size_t done = 0;
        while (after != current) {
            std::optional<Tree> next;
            if (done < entries.size()) {
                next = renamedOnce(current, listed, record, entries[done], extension, names);
            }
            if (!next) {
                fail("the run changed what no listed entry names",
                     "folder " + escaped(record.folder) + ", entry " + std::to_string(done) +
                         (done < entries.size() ? " " + escaped(entries[done]) : std::string()) +
                         ", extension " + escaped(extension) + ":" + differences(current, after));
            }
            current = std::move(*next);
            // The name the run gave the file stands for it now; the one it left, for nothing.
            const TextView name = TextView(entries[done]).substr(record.folder.size());
            names.erase(Text(name));
            names.insert(Text(name) + u'.' + extension);
            ++done;
        }
        if (done < entries.size()) {
            // The run stopped at this entry: its rename must be one that cannot succeed.
            if (renamedOnce(current, listed, record, entries[done], extension, names)) {
                fail("a rename that can succeed was not done",
                     "folder " + escaped(record.folder) + ", entry " + std::to_string(done) + " " +
                         escaped(entries[done]) + ", extension " + escaped(extension));
            }
            FUZZ_CHECK(status == texts::kOperationFailed);
            FUZZ_CHECK(m_toolkit.control(Txt_Path).text.empty());
        } else {
            FUZZ_CHECK(status == texts::kOperationDone);
            FUZZ_CHECK(m_toolkit.control(Txt_Path).text == path);
        }
    }

    fuzz::FuzzInput& m_input;
    const std::string& m_base;
    const Text m_tree;
    const Text m_relativeTree;
    Tree m_expected;
    long long m_nestedRuns = 0;  // actions run inside the loops' event processing so far

    // The model program over the real file layer.
    posix::Files m_files;
    ModelProgram m_program{{.files = &m_files}};
    model::Toolkit& m_toolkit = m_program.toolkit;
    Frm_Main& m_main = m_program.window;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& base = baseFolder();
    require(::mkdir(base.c_str(), 0700) == 0 || errno == EEXIST, "mkdir", base);
    {
        fuzz::FuzzInput input(data, size);
        Session session(input, base);
        session.run();
    }
    removeTree(base);
    return 0;
}
