// Tests of the Linux state folder over real temporary folders: where it lies, the folders it makes
// and their modes, writes, extension, a mapping another open file reads at once, locks between
// open files and processes (a killed one's included), the list and the failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/posix/StateStore.h"
#include "platform/posix/SystemFailure.h"
#include "tests/StateFileBytes.h"
#include "tests/posix/CheckCall.h"
#include "tests/posix/TempFolder.h"

namespace tarvane::posix {
namespace {

// Sets an environment variable (or unsets it, for nothing) for one scope.
class Environment {
  public:
    Environment(const char* name, std::optional<std::string> value) : m_name(name) {
        // The old value is copied into a string before set() runs, because setenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        set(value);
    }
    ~Environment() { set(m_old); }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

  private:
    // An empty string and nothing are different here: "" leaves the variable set but empty, while
    // nullopt removes it. The folder test relies on both cases.
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(m_name, value->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    // Only the pointer is kept, and the destructor uses it again, so the name must outlive this
    // object. The tests pass string literals.
    const char* m_name;
    // Stays empty when the variable was not set before, which makes the destructor unset it again.
    std::optional<std::string> m_old;
};

// Reads the entry itself without following a symbolic link. The mask drops the file type bits, so
// a regular file's 0100600 becomes 0600.
mode_t modeOf(const std::string& path) {
    struct stat info;
    check(::lstat(path.c_str(), &info) == 0, "lstat " + path);
    return info.st_mode & 07777;
}

TEST(StateFolder, LiesUnderAnAbsoluteXdgStateHomeOrElseUnderTheHomesLocalState) {
    const struct {
        std::optional<std::string> state, home;
        std::string folder;
    } cases[] = {
        {"/var/lib/u/state", "/home/u", "/var/lib/u/state/tarvane/"},
        {"/var/lib/u/state/", "/home/u", "/var/lib/u/state/tarvane/"},
        {"relative/state", "/home/u", "/home/u/.local/state/tarvane/"},
        {"", "/home/u", "/home/u/.local/state/tarvane/"},
        {std::nullopt, "/home/u/", "/home/u//.local/state/tarvane/"},
    };
    for (const auto& c : cases) {
        // Both variables are restored at the end of each pass, so no case sees the values of the
        // one before.
        Environment state("XDG_STATE_HOME", c.state);
        Environment home("HOME", c.home);
        EXPECT_EQ(userStateFolder(), c.folder) << c.state.value_or("(unset)");
    }
    // Without HOME, the password database's home of this user.
    Environment state("XDG_STATE_HOME", std::nullopt);
    Environment home("HOME", std::nullopt);
    const std::string folder = userStateFolder();
    EXPECT_EQ(folder.front(), '/');
    // 22 is the length of the expected ending, both slashes included.
    EXPECT_EQ(folder.substr(folder.size() - 22), "/.local/state/tarvane/");
}

TEST(StateFolder, CreatesItsMissingFoldersForTheUserAloneAndNeverAFileTwice) {
    TempFolder root;
    StateStore store(root.at("home/.local/state/tarvane"));
    // Listing comes before the first create, while the folder is still missing: that counts as an
    // empty list, not a failure.
    EXPECT_TRUE(store.list().empty());
    const std::unique_ptr<StateFile> file = store.create(u"run-1");
    ASSERT_NE(file, nullptr);
    for (const char* folder :
         {"home", "home/.local", "home/.local/state", "home/.local/state/tarvane"}) {
        EXPECT_EQ(modeOf(root.at(folder)), 0700u) << folder;
    }
    EXPECT_EQ(modeOf(root.at("home/.local/state/tarvane/run-1")), 0600u);
    // A name already taken gives null, while a name that would leave the folder throws.
    EXPECT_EQ(store.create(u"run-1"), nullptr);
    EXPECT_THROW(store.create(u"a/b"), Failure);
    EXPECT_THROW(store.create(u".."), Failure);
}

TEST(StateFolder, WritesExtendsAndMapsSoThatAnotherOpenFileReadsEveryStoreAtOnce) {
    TempFolder root;
    StateStore store(root.path());
    const std::unique_ptr<StateFile> file = store.create(u"run");
    file->write(0, bytesOf("header"));
    // Leaves a gap from byte 6 to 99, and the size becomes 100 + 4 = 104.
    file->write(100, bytesOf("plan"));
    EXPECT_EQ(file->size(), 104u);
    file->extend(3 * 4096 + 10);
    EXPECT_EQ(file->size(), 3u * 4096 + 10);
    struct stat info;
    check(::stat(root.at("run").c_str(), &info) == 0, "stat");
    // The blocks are taken, not a hole.
    EXPECT_GE(static_cast<std::uint64_t>(info.st_blocks) * 512, 3u * 4096);
    file->flush();
    const std::span<std::byte> mapped = file->map(3 * 4096 + 10);
    EXPECT_EQ(std::memcmp(mapped.data(), "header", 6), 0);
    // Offset 8197 lies in the third page. The other open file must see these bytes before any
    // flush, which a private mapping would not give.
    std::memcpy(mapped.data() + 2 * 4096 + 5, "record", 6);
    const std::unique_ptr<StateFile> other = store.open(u"run");
    EXPECT_EQ(read(*other, 2 * 4096 + 5, 6), "record");
    EXPECT_EQ(read(*other, 100, 4), "plan");
    // The file ends at 12298, so a read of 100 bytes from 12296 yields just the last two, still
    // zero from the extension.
    EXPECT_EQ(read(*other, 3 * 4096 + 8, 100), std::string(2, '\0'));
    file->flush();
    EXPECT_THROW(file->map(10), Failure);  // once per file
}

TEST(StateFolder, ALockKeepsOutOtherOpenFilesAndProcessesAndGoesWithAKilledOne) {
    TempFolder root;
    StateStore store(root.path());
    { store.create(u"run"); }
    {
        const std::unique_ptr<StateFile> first = store.open(u"run");
        const std::unique_ptr<StateFile> second = store.open(u"run");
        EXPECT_TRUE(first->tryLock());
        // Taking the lock again through the same open file succeeds; the second open file is
        // refused although it is in the same process. A lock owned by the process would not tell
        // them apart.
        EXPECT_TRUE(first->tryLock());
        EXPECT_FALSE(second->tryLock());
        // Others still read it.
        EXPECT_EQ(read(*second, 0, 10), "");
    }
    // A child takes the lock and is killed while it holds it.
    int ready[2];
    check(::pipe(ready) == 0, "pipe");
    const pid_t child = ::fork();
    check(child >= 0, "fork");
    if (child == 0) {
        ::close(ready[0]);
        StateStore own(root.path());
        const std::unique_ptr<StateFile> held = own.open(u"run");
        const char answer = held->tryLock() ? 'y' : 'n';
        // The byte is sent after the lock attempt, so once the parent has read it the attempt is
        // settled.
        [[maybe_unused]] const auto written = ::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    // The parent has closed its own write end, so a child that dies early gives end of file here
    // and fails the check instead of blocking the read forever.
    check(::read(ready[0], &answer, 1) == 1, "read");
    ::close(ready[0]);
    EXPECT_EQ(answer, 'y');
    // Opened after the fork, so the child holds no copy of this descriptor.
    const std::unique_ptr<StateFile> mine = store.open(u"run");
    EXPECT_FALSE(mine->tryLock());
    ::kill(child, SIGKILL);
    // kill only sends the signal. Waiting for the child to end ensures that its descriptors are
    // closed and its lock is gone before the next attempt.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(mine->tryLock());
}

TEST(StateFolder, ListsItsFilesWithTheirSizesAndRemovesThem) {
    TempFolder root;
    StateStore store(root.path());
    store.create(u"a")->write(0, bytesOf("12345"));
    store.create(u"b");
    // The subfolder and the link must both stay out of the list, even though the link leads to a
    // listed file.
    root.folder("sub");
    root.link("link", "a");
    std::vector<StateFileInfo> files = store.list();
    // Sorted so that the checks by index do not depend on the order in which the folder is read.
    std::sort(files.begin(), files.end(),
              [](const StateFileInfo& x, const StateFileInfo& y) { return x.name < y.name; });
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, u"a");
    EXPECT_EQ(files[0].bytes, 5u);
    EXPECT_EQ(files[1].name, u"b");
    EXPECT_EQ(files[1].bytes, 0u);
    store.remove(u"a");
    EXPECT_EQ(store.list().size(), 1u);
    EXPECT_THROW(store.remove(u"a"), Failure);
    EXPECT_THROW(store.open(u"a"), Failure);
}

TEST(StateFolder, AFolderThatCannotBeMadeFailsWithTheSystemsMessage) {
    TempFolder root;
    root.file("plain");
    // The parent of this folder is a regular file, so making it fails with ENOTDIR.
    StateStore store(root.at("plain/tarvane"));
    try {
        store.create(u"run");
        ADD_FAILURE() << "created under a file";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(), systemMessage(ENOTDIR));
    }
    // Unlike a folder that is merely missing, a path that runs through a file makes the listing
    // throw.
    EXPECT_THROW(store.list(), Failure);
}

}  // namespace
}  // namespace tarvane::posix
