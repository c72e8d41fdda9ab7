// The in-memory state folder: files that keep what was written and stored into their mappings
// for as long as the "kernel" runs, and only what was flushed through a power cut; a kill, a
// power cut, a read-only folder, a full disk and a clock the test moves, for the journal's tests.
// Depends on no operating system.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/StateStore.h"
#include "platform/model/FailureSwitch.h"

namespace tarvane::model {

// What the model's system says when the state folder refuses a call, worded as Windows words it.
inline constexpr char16_t kDiskFull[] = u"磁盘空间不足。";
inline constexpr char16_t kAccessDenied[] = u"拒绝访问。";
inline constexpr char16_t kNoStateFile[] = u"系统找不到指定的文件。";

class StateStore final : public tarvane::StateStore {
  public:
    explicit StateStore(FailureSwitch& failures) : m_failures(failures) {}
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    std::vector<StateFileInfo> list() override;
    std::unique_ptr<tarvane::StateFile> create(TextView name) override;
    std::unique_ptr<tarvane::StateFile> open(TextView name) override;
    void remove(TextView name) override;
    // The test's clock: each reading returns the time and then moves it on by the step.
    std::uint64_t milliseconds() override;

    // What happens to the machine. After each the process that used the folder is gone: every
    // call fails until restart(), and files open before it are cut off from the folder, so
    // that nothing done through them afterwards reaches it.
    // The process dies: every file keeps all that was written and stored into its mapping;
    // locks go; what was not flushed is still not durable.
    void kill();
    // The power goes: every file is as it was at its last flush, and one never flushed is gone.
    void powerCut();
    // The power goes after the system wrote some of what was not flushed: each 4 KiB page of a
    // file, its size and a name never flushed kept or lost by a pseudo-random choice.
    void powerCutKeeping(std::uint32_t seed);
    // A new process starts and uses the folder.
    void restart() { m_down = false; }

    // A folder where nothing can be created, written or removed.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // The bytes all files together may hold; beyond, a write or extend finds the disk full.
    void setCapacity(std::optional<std::uint64_t> bytes) { m_capacity = bytes; }
    void setClockStep(std::uint64_t milliseconds) { m_step = milliseconds; }
    void advanceClock(std::uint64_t milliseconds) { m_now += milliseconds; }

    // What a test sees and does; none of these counts as a call of the program.
    std::vector<Text> names() const;
    // A file's contents as the system has them now (nothing when there is no such file).
    std::optional<std::vector<std::byte>> contents(TextView name) const;
    // Another program writes the whole file, durably.
    void setContents(TextView name, std::vector<std::byte> bytes);
    bool locked(TextView name) const;
    // Files open now.
    int openFiles() const { return m_open; }

  private:
    class File;
    struct Node {
        std::vector<std::byte> current;
        std::vector<std::byte> durable;
        bool nameDurable = false;
        const void* lockHolder = nullptr;
        int mappings = 0;  // open mappings, which hold the buffer in place
    };
    std::uint64_t bytesHeld() const;
    // Counts the call and fails it as the switches say, or always while the process is gone.
    void call(Op op);

    FailureSwitch& m_failures;
    std::map<Text, std::shared_ptr<Node>, std::less<>> m_nodes;
    std::optional<std::uint64_t> m_capacity;
    std::uint64_t m_now = 1000;
    std::uint64_t m_step = 0;
    int m_open = 0;
    bool m_readOnly = false;
    bool m_down = false;
};

}  // namespace tarvane::model
