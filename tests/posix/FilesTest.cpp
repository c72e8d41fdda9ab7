// Tests of the Linux folder listing over real temporary folders: what it lists, how it hands the
// program's path texts to the kernel, how names survive the trip, and what the one cursor holds.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "platform/posix/Files.h"
#include "platform/posix/KernelPath.h"
#include "platform/posix/SystemFailure.h"
#include "tests/FailureOf.h"
#include "tests/Listing.h"
#include "tests/posix/CurrentFolder.h"
#include "tests/posix/ProgramText.h"
#include "tests/posix/TempFolder.h"
#include "tests/posix/Unprivileged.h"

namespace tarvane::posix {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Leaves out the directory flag, so a listing made with it admits files, hidden ones included, but
// neither folders nor links to folders.
constexpr unsigned kSearch = attributes::kReadOnly | attributes::kHidden | attributes::kSystem;
constexpr unsigned kEverything = kSearch | attributes::kDirectory;

// Counts the entries the kernel shows for this process's open descriptors. The iterator holds a
// descriptor of its own while it reads, which is counted too, so a single result means little.
// Only the difference between two calls tells whether something was left open.
int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST(KernelPath, EncodesExactlyAndKeepsBackslashesAsTheByte5C) {
    // A byte that is not valid UTF-8 travels as a lone low surrogate, 0xDC00 plus the byte: U+DCE9
    // goes back to the single byte E9. A proper surrogate pair is one character instead, so D83D
    // DE00 becomes the four bytes F0 9F 98 80.
    const struct {
        Text text;
        std::string bytes;
    } cases[] = {
        {u"", ""},
        {u"/", "/"},
        {u"\\", "\\"},
        {u"C:\\Data\\", "C:\\Data\\"},
        {u"a/b\\c", "a/b\\c"},
        {u"\\\\server\\share\\", "\\\\server\\share\\"},
        {u"//server/share/", "//server/share/"},
        {u"\u4E2D\u6587/", "\xE4\xB8\xAD\xE6\x96\x87/"},
        {u"\u4E2D\\\u6587", "\xE4\xB8\xAD\x5C\xE6\x96\x87"},
        {u"caf\xDCE9.txt", "caf\xE9.txt"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(kernelPath(c.text), c.bytes);
    }
}

TEST(KernelPath, FailsForTextsTheKernelCannotBeGiven) {
    // The s suffix keeps the whole length of the literal. Without it the text would end at the
    // first NUL and the case would test a harmless name. D800 is a high surrogate with no partner,
    // so it has no UTF-8 form.
    for (const Text& text : {u"a\0b"s, u"a\\\0"s, Text(1, u'\0'), u"a\xD800"s}) {
        // Shown as numbers, since these texts hold units that cannot be turned into a printable
        // path.
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(text.begin(), text.end())));
        EXPECT_EQ(failureOf([&] { kernelPath(text); }), texts::kBadFileName);
    }
}

// One folder holding every kind of entry the listing has to tell apart.
class ListingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        temp.file("plain.txt", "plain");
        temp.file(".hidden", "hidden");
        temp.file("x");  // names that "." and ".." must not be mistaken for
        temp.file("..x");
        temp.folder("sub");
        // Appears in no expected list of the fixture folder, so a listing that went down into
        // subfolders would fail the tests.
        temp.file("sub/inner.txt");
        temp.folder(".hiddendir");
        temp.link("to-file", "plain.txt");
        temp.link("to-dir", "sub");
        temp.link("broken", "nowhere");
        temp.fifo("fifo");
        temp.file("caf\xE9.txt", "latin-1 name");
        temp.file("\xE4\xB8\xAD\xE6\x96\x87.txt", "chinese name");
    }

    TempFolder temp;
    // Declared after the folder and therefore destroyed before it.
    Files files;
};

// An entry is listed when it has no flag outside the selection. So .hiddendir, both hidden and a
// directory, appears only under kEverything: kSearch lacks the one flag and kDirectory alone lacks
// the other. Links count as what they lead to: to-dir needs the directory flag as sub does, while
// the broken link is listed even with selection 0.
TEST_F(ListingTest, AdmitsAnEntryWhenItsFlagsLieInTheSelection) {
    const Text latin = u"caf\xDCE9.txt";
    const Text chinese = u"\u4E2D\u6587.txt";
    const std::vector<Text> visibleFiles = {u"plain.txt", u"to-file", u"broken", u"fifo",
                                            u"x",         latin,      chinese};
    // Takes the names by value, so visibleFiles stays as it is for the next case, and sorts the
    // result because the comparison below is between sorted lists.
    auto plus = [](std::vector<Text> names, std::vector<Text> more) {
        names.insert(names.end(), more.begin(), more.end());
        return sorted(names);
    };
    const struct {
        unsigned selection;
        std::vector<Text> names;
    } cases[] = {
        {0, sorted(visibleFiles)},
        {attributes::kReadOnly | attributes::kSystem, sorted(visibleFiles)},
        {attributes::kHidden, plus(visibleFiles, {u".hidden", u"..x"})},
        {kSearch, plus(visibleFiles, {u".hidden", u"..x"})},
        {attributes::kDirectory, plus(visibleFiles, {u"sub", u"to-dir"})},
        {kEverything, plus(visibleFiles, {u".hidden", u"..x", u"sub", u"to-dir", u".hiddendir"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("selection " + std::to_string(c.selection));
        // Sorted because the kernel promises no order of names.
        EXPECT_EQ(sorted(listAll(files, temp.text(), c.selection)), c.names);
    }
}

// "C:" is an ordinary folder name here. A missing final slash, doubled slashes, a leading "./" and
// a ".." in the middle must all lead to the same folder.
TEST_F(ListingTest, AcceptsTheFolderTextAsTheKernelReadsIt) {
    temp.folder("C:");
    temp.folder("C:/Data");
    temp.file("C:/Data/in-data.txt");
    const Text absolute = programText(temp.path());

    // Relative texts are taken against the current folder.
    const CurrentFolder inside(temp.path());
    for (const Text& folder : {absolute + u"/C:/Data/", absolute + u"/C:/Data",
                               absolute + u"//C://Data//", u"/" + absolute + u"/C:/Data/",
                               Text(u"C:/Data/"), Text(u"./C:/Data/"), Text(u"C:/Data/../Data/")}) {
        SCOPED_TRACE(utf8FromText(folder));
        EXPECT_EQ(listAll(files, folder, kSearch), std::vector<Text>{u"in-data.txt"});
    }
}

TEST_F(ListingTest, ReadsABackslashAsACharacterOfAName) {
    // Beside C:/Data, folders whose names are the Windows forms of it: each text lists the one
    // folder of exactly that name in the current folder, never C:/Data.
    temp.folder("C:");
    temp.folder("C:/Data");
    temp.file("C:/Data/in-data.txt");
    temp.folder("C:\\Data\\");
    temp.file("C:\\Data\\/in-backslash-folder.txt");
    temp.folder("\\");
    temp.file("\\/in-lone-backslash.txt");
    const CurrentFolder inside(temp.path());
    const struct {
        Text folder;
        std::vector<Text> names;
    } cases[] = {
        {u"C:\\Data\\/", {u"in-backslash-folder.txt"}},
        {u"C:\\Data\\", {u"in-backslash-folder.txt"}},
        {u"./C:\\Data\\/", {u"in-backslash-folder.txt"}},
        {u"\\/", {u"in-lone-backslash.txt"}},
        {u"\\", {u"in-lone-backslash.txt"}},
        {u"C:\\Data/", {}},             // a folder "C:\Data" does not exist
        {u"C:/Data\\/", {}},            // nor "C:/Data\"
        {u"\\\\server\\share\\/", {}},  // a relative name, not a network path
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8FromText(c.folder));
        EXPECT_EQ(listAll(files, c.folder, kSearch), c.names);
    }
}

TEST_F(ListingTest, LoneSlashListsTheRoot) {
    std::vector<Text> root;
    DIR* raw = ::opendir("/");
    ASSERT_NE(raw, nullptr);
    while (const dirent* entry = ::readdir(raw)) {
        // Copied at once, since the next readdir may overwrite the entry.
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            root.push_back(textFromUtf8(name));
        }
    }
    ::closedir(raw);
    // Compared unsorted, so the listing must also keep the order in which readdir gives the names.
    // Selecting everything is needed because the root holds mostly folders, which kSearch would
    // drop.
    EXPECT_EQ(listAll(files, u"/", kEverything), root);
}

// Includes names that a careless decoder would merge or change. ED B3 A9, read as plain UTF-8,
// would give U+DCE9, the unit that already stands for the lone byte E9; written back it would
// become that one byte and lead to another file or to none.
TEST_F(ListingTest, EveryListedNameLeadsBackToItsOwnFile) {
    // Each name as the kernel holds it, written into the file as its contents.
    const std::vector<std::string> byteNames = {"caf\xE9.txt",
                                                "\xE4\xB8\xAD\xE6\x96\x87.txt",
                                                "\xF0\x9F\x98\x80",
                                                "\xC0\xAF",
                                                "\xED\xB3\xA9",
                                                "\xFF\xFE x",
                                                "x\\y",
                                                "..\\..\\etc\\passwd",
                                                "\\",
                                                "a.txt\\"};
    // A folder apart from the fixture's, so that the listing holds these names alone.
    TempFolder own;
    for (const std::string& name : byteNames) {
        own.file(name, name);
    }
    const std::vector<Text> names = listAll(files, own.text(), kSearch);
    std::vector<Text> expected;
    for (const std::string& name : byteNames) {
        expected.push_back(textFromUtf8(name));
    }
    EXPECT_EQ(sorted(names), sorted(expected));
    // Pins the form of the text itself. The expected names above come from textFromUtf8, so that
    // comparison alone would also accept some other consistent mapping.
    EXPECT_NE(std::find(names.begin(), names.end(), Text(u"caf\xDCE9.txt")), names.end());

    for (const Text& name : names) {
        SCOPED_TRACE(testing::PrintToString(utf8FromText(name)));
        // The name is appended directly, which relies on the folder's text ending in a slash.
        const int fd = ::open(kernelPath(own.text() + name).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        // Longer than any of the names, the longest being 16 bytes, so one read takes the whole
        // content.
        char buffer[64];
        const ssize_t size = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        ASSERT_GE(size, 0);
        // The content is the file's own name, so a match proves that the text opened this very
        // file and not merely one that exists.
        EXPECT_EQ(textFromUtf8(std::string(buffer, static_cast<std::size_t>(size))), name);
    }
}

// A missing folder, a path that is no folder and a folder without an admitted entry all give an
// empty name instead of a failure. The last kind depends on the selection: only-folders holds
// nothing for kSearch, and only-dot-files nothing for 0.
TEST_F(ListingTest, YieldsNoNameWhereThereIsNoFolderToList) {
    temp.folder("empty");
    temp.folder("only-folders");
    temp.folder("only-folders/a");
    temp.folder("only-folders/.b");
    temp.folder("only-dot-files");
    temp.file("only-dot-files/.profile");
    const struct {
        Text folder;
        unsigned selection;
    } cases[] = {
        {u"missing/", kSearch},   {u"missing/deeper/", kSearch}, {u"plain.txt/", kSearch},
        {u"plain.txt", kSearch},  {u"to-file/", kSearch},        {u"broken/", kSearch},
        {u"empty/", kEverything}, {u"only-folders/", kSearch},   {u"only-dot-files/", 0},
        {u"sub\\", kSearch},      {u"sub\\/", kSearch},  // "sub\" is a name of its own, and missing
    };
    for (const auto& c : cases) {
        const Text folder = temp.text() + c.folder;
        SCOPED_TRACE(utf8FromText(folder));
        const int before = openDescriptors();
        EXPECT_EQ(files.startListing(folder, c.selection), Text());
        // Holds also for the folders that exist and were searched in vain: no name to give means
        // no folder kept open.
        EXPECT_EQ(openDescriptors(), before);
        // An empty text from failureOf would mean that the call went through. After a start
        // without a name there is no listing to go on with.
        EXPECT_NE(failureOf([&] { files.nextName(); }), Text());
    }
}

TEST_F(ListingTest, FailsWhereTheFolderTextCannotBeSearched) {
    // A link to itself, which the kernel gives up on with ELOOP.
    temp.link("loop", "loop");
    // Unlike a missing folder, these must fail with a message and not pass for an empty listing.
    // The name of 300 letters exceeds the 255 bytes Linux allows for one name.
    const struct {
        const char* what;
        Text folder;
        Text description;
    } cases[] = {
        // Cut at the NUL, the text would name the fixture folder itself, which has names.
        {"inner NUL", temp.text() + u'\0' + u"junk/", texts::kBadFileName},
        {"lone surrogate", temp.text() + u"\xD800/", texts::kBadFileName},
        {"link loop", temp.text() + u"loop/", systemMessage(ELOOP)},
        {"name too long", temp.text() + Text(300, u'a') + u'/', systemMessage(ENAMETOOLONG)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = openDescriptors();
        // Puts a listing under way first, so that the failing start has one to abandon. The count
        // was taken before it, so an equal count afterwards shows that its folder was closed as
        // well.
        ASSERT_FALSE(files.startListing(temp.text(), kSearch).empty());
        EXPECT_EQ(failureOf([&] { files.startListing(c.folder, kSearch); }), c.description);
        // The failed start abandoned the old listing and holds nothing of its own.
        EXPECT_EQ(openDescriptors(), before);
        EXPECT_NE(failureOf([&] { files.nextName(); }), Text());
    }
}

TEST_F(ListingTest, FailsForAFolderItMayNotRead) {
    temp.folder("locked");
    temp.file("locked/secret.txt");
    // Lets another user pass through the outer folder, so that the refusal comes from the locked
    // one and not from the way to it.
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    // Without any permission bits the folder cannot be read by an ordinary user, its owner
    // included. The mode is given back at the end so that the folder can be emptied again.
    ASSERT_EQ(::chmod(temp.at("locked").c_str(), 0), 0);
    const Text folder = temp.text() + u"locked/";
    // As root the listing runs in a child without root's privileges, which do not bind root.
    EXPECT_EQ(refusalAsUnprivileged([&] { files.startListing(folder, kSearch); }), 0)
        << "1: no failure, 2: another message, 3: no unprivileged user";
    ::chmod(temp.at("locked").c_str(), 0755);
}

TEST(Listing, YieldsEveryNameOnceInTheKernelsOrder) {
    // Enough names to take many reads of the kernel's directory buffer.
    TempFolder temp;
    // The names are 44 to 47 bytes long, about 140,000 bytes in all.
    for (int i = 0; i < 3000; ++i) {
        temp.file("file-" + std::to_string(i) + "-with-a-longer-name-to-fill-the-buffer");
    }
    std::vector<Text> kernelOrder;
    DIR* raw = ::opendir(temp.path().c_str());
    ASSERT_NE(raw, nullptr);
    while (const dirent* entry = ::readdir(raw)) {
        // Drops "." and ".."; none of the files made above starts with a dot.
        if (entry->d_name[0] != '.') {
            kernelOrder.push_back(textFromUtf8(entry->d_name));
        }
    }
    ::closedir(raw);
    // Makes sure that the reference is complete before the listing is measured against it.
    ASSERT_EQ(kernelOrder.size(), 3000u);

    Files files;
    // Unsorted on purpose: a name lost, repeated or moved where one read of the buffer meets the
    // next would show here.
    EXPECT_EQ(listAll(files, temp.text(), kSearch), kernelOrder);
}

// The one cursor: what a start, the end and a new start leave behind.
class CursorTest : public ::testing::Test {
  protected:
    // Three names in one folder and two in the other, all different, so that a name left over from
    // the wrong listing can be recognised.
    void SetUp() override {
        temp.folder("a");
        temp.folder("b");
        for (const char* name : {"a/a1", "a/a2", "a/a3", "b/b1", "b/b2"}) {
            temp.file(name);
        }
    }
    Text folderA() const { return temp.text() + u"a/"; }
    Text folderB() const { return temp.text() + u"b/"; }

    TempFolder temp;
    Files files;
};

TEST_F(CursorTest, NextFailsOnceTheListingIsOverUntilANewStart) {
    const int before = openDescriptors();
    EXPECT_EQ(listAll(files, folderA(), kSearch).size(), 3u);
    EXPECT_EQ(openDescriptors(), before);  // the end of the names released the folder
    EXPECT_EQ(failureOf([&] { files.nextName(); }), texts::kInvalidCallOrArgument);
    // The failed call must not reset anything: asking again fails again.
    EXPECT_NE(failureOf([&] { files.nextName(); }), Text());

    EXPECT_EQ(listAll(files, folderA(), kSearch).size(), 3u);
}

TEST_F(CursorTest, EndReleasesTheFolderAndNextThenFails) {
    EXPECT_NE(failureOf([&] { files.nextName(); }), Text());  // nothing started yet
    const int before = openDescriptors();
    ASSERT_FALSE(files.startListing(folderA(), kSearch).empty());
    // The first name has been given and two are left, so the listing still holds its folder, with
    // exactly one descriptor.
    EXPECT_EQ(openDescriptors(), before + 1);
    files.endListing();
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_NE(failureOf([&] { files.nextName(); }), Text());
    files.endListing();  // ending twice holds nothing either
}

TEST_F(CursorTest, NewStartAbandonsTheListingUnderWay) {
    const int before = openDescriptors();
    const Text firstOfA = files.startListing(folderA(), kSearch);
    ASSERT_FALSE(firstOfA.empty());
    // Two of the three names are taken, so one is still due when the next start comes.
    ASSERT_FALSE(files.nextName().empty());

    // The start itself returns the first name, so it has to be collected before the loop asks for
    // the others. An empty name ends the loop.
    std::vector<Text> rest = {files.startListing(folderB(), kSearch)};
    for (Text name = files.nextName(); !name.empty(); name = files.nextName()) {
        rest.push_back(name);
    }
    EXPECT_EQ(sorted(rest), (std::vector<Text>{u"b1", u"b2"}));
    // Neither the abandoned folder nor the one read to its end is still open.
    EXPECT_EQ(openDescriptors(), before);

    ASSERT_FALSE(files.startListing(folderA(), kSearch).empty());
    // A start that finds no folder gives up the old listing too, so the next call must fail and
    // not go on with the names of the first folder.
    EXPECT_EQ(files.startListing(temp.text() + u"missing/", kSearch), Text());
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_NE(failureOf([&] { files.nextName(); }), Text());
}

}  // namespace
}  // namespace tarvane::posix
