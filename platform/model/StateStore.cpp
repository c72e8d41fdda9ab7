// The in-memory state folder.
#include "platform/model/StateStore.h"

#include <algorithm>
#include <cstring>

#include "base/Failure.h"
#include "base/InPlace.h"

namespace tarvane::model {

namespace {
constexpr std::size_t kPage = 4096;
}

// A handle on a Node that it shares with the store's map and with other handles of the same file.
// After a kill or a power cut the map holds fresh Nodes while the handle keeps its shared_ptr to
// the old one, so even after restart() its writes stay out of the folder. The store is held by
// reference and must outlive the handle.
class StateStore::File final : public tarvane::StateFile {
  public:
    File(StateStore& store, std::shared_ptr<Node> node) : m_store(store), m_node(std::move(node)) {
        ++m_store.m_open;
    }
    // Gives back what this handle took without going through call(), so closing works while the
    // process is down. The lock is cleared only when this handle holds it; otherwise closing a
    // second handle would release the first one's lock.
    ~File() override {
        if (m_mapped) {
            --m_node->mappings;
        }
        if (m_node->lockHolder == this) {
            m_node->lockHolder = nullptr;
        }
        --m_store.m_open;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::uint64_t size() override {
        m_store.call(Op::StateRead);
        return m_node->current.size();
    }

    std::size_t read(std::uint64_t offset, std::span<std::byte> bytes) override {
        m_store.call(Op::StateRead);
        const std::vector<std::byte>& held = m_node->current;
        // Tested before the subtraction below, which would wrap for an offset past the end. With
        // 10 bytes held, reading 4 at offset 8 returns 2, and at offset 10 returns 0.
        if (offset >= held.size()) {
            return 0;
        }
        const std::size_t n =
            std::min<std::size_t>(bytes.size(), held.size() - static_cast<std::size_t>(offset));
        std::memcpy(bytes.data(), held.data() + offset, n);
        return n;
    }

    void write(std::uint64_t offset, std::span<const std::byte> bytes) override {
        m_store.call(Op::StateWrite);
        // Growing comes first, so a refused write copies nothing. With 10 bytes held, writing 4 at
        // offset 20 makes the size 24 and leaves zeros in bytes 10 to 19. An empty write still
        // grows the file to its offset.
        grow(offset + bytes.size());
        if (!bytes.empty()) {
            std::memcpy(m_node->current.data() + offset, bytes.data(), bytes.size());
        }
    }

    void extend(std::uint64_t bytes) override {
        m_store.call(Op::StateExtend);
        grow(bytes);
    }

    std::span<std::byte> map(std::size_t bytes) override {
        m_store.call(Op::StateMap);
        // A handle maps once and keeps the mapping until it is destroyed. The span points straight
        // into current, so stores through it change the file without any call, and it cannot reach
        // past the present size: extend before mapping.
        if (m_mapped || bytes == 0 || bytes > m_node->current.size()) {
            throw Failure(texts::kInvalidCallOrArgument);
        }
        m_mapped = true;
        ++m_node->mappings;
        return {m_node->current.data(), bytes};
    }

    void flush() override {
        m_store.call(Op::StateFlush);
        // Takes the whole buffer, including stores made through a mapping, and makes a newly
        // created name survive a power cut too.
        m_node->durable = m_node->current;
        m_node->nameDurable = true;
    }

    bool tryLock() override {
        m_store.call(Op::StateLock);
        // The lock belongs to a handle, not to the process: a second handle on the same file gets
        // false, while the holder asking again gets true.
        if (m_node->lockHolder != nullptr && m_node->lockHolder != this) {
            return false;
        }
        m_node->lockHolder = this;
        return true;
    }

  private:
    void grow(std::uint64_t bytes) {
        // Tested before the size, so a write inside the existing bytes, or an extend that adds
        // nothing, is refused as well.
        if (m_store.m_readOnly) {
            throw Failure(kAccessDenied);
        }
        std::vector<std::byte>& held = m_node->current;
        if (bytes <= held.size()) {
            return;
        }
        // A mapping holds the buffer where it is.
        if (m_node->mappings > 0) {
            throw Failure(texts::kInvalidCallOrArgument);
        }
        // Only the added bytes count against the room left. With a capacity of 100, 90 bytes held
        // in all and this file at 20, growing to 30 fits exactly and growing to 31 fails.
        if (m_store.m_capacity &&
            m_store.bytesHeld() + (bytes - held.size()) > *m_store.m_capacity) {
            throw Failure(kDiskFull);
        }
        held.resize(static_cast<std::size_t>(bytes));
    }

    StateStore& m_store;
    std::shared_ptr<Node> m_node;
    bool m_mapped = false;
};

void StateStore::call(Op op) {
    // The switch is asked first, so a call made while the process is down still reaches it.
    m_failures.call(op);
    if (m_down) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
}

std::uint64_t StateStore::bytesHeld() const {
    std::uint64_t total = 0;
    for (const auto& [name, node] : m_nodes) {
        total += node->current.size();
    }
    return total;
}

std::vector<StateFileInfo> StateStore::list() {
    call(Op::StateList);
    std::vector<StateFileInfo> files;
    for (const auto& [name, node] : m_nodes) {
        files.push_back({name, node->current.size()});
    }
    return files;
}

std::unique_ptr<tarvane::StateFile> StateStore::create(TextView name) {
    call(Op::StateCreate);
    if (!isPlainName(name, kWindowsSeparators)) {
        throw Failure(texts::kBadFileName);
    }
    if (m_readOnly) {
        throw Failure(kAccessDenied);
    }
    // An existing name is a null result, not a failure, so callers must test the pointer.
    if (m_nodes.find(name) != m_nodes.end()) {
        return nullptr;
    }
    auto node = std::make_shared<Node>();
    m_nodes.emplace(Text(name), node);
    return std::make_unique<File>(*this, std::move(node));
}

std::unique_ptr<tarvane::StateFile> StateStore::open(TextView name) {
    call(Op::StateOpen);
    const auto found = m_nodes.find(name);
    if (found == m_nodes.end()) {
        throw Failure(kNoStateFile);
    }
    return std::make_unique<File>(*this, found->second);
}

void StateStore::remove(TextView name) {
    call(Op::StateRemove);
    if (m_readOnly) {
        throw Failure(kAccessDenied);
    }
    const auto found = m_nodes.find(name);
    if (found == m_nodes.end()) {
        throw Failure(kNoStateFile);
    }
    // Drops only the map's reference: open handles keep reading and writing the Node, which no
    // longer counts in bytesHeld(). The removal is durable at once; no power cut brings the file
    // back.
    m_nodes.erase(found);
}

std::uint64_t StateStore::milliseconds() {
    const std::uint64_t now = m_now;
    m_now += m_step;
    return now;
}

void StateStore::kill() {
    m_down = true;
    for (auto& [name, node] : m_nodes) {
        // A fresh Node starts with no lock holder and no mappings, which is how locks go and the
        // file can grow again. The old Node lives on for the handles that still refer to it.
        auto survivor = std::make_shared<Node>();
        survivor->current = node->current;
        survivor->durable = node->durable;
        survivor->nameDurable = node->nameDurable;
        node = std::move(survivor);
    }
}

void StateStore::powerCut() {
    m_down = true;
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        if (!it->second->nameDurable) {
            it = m_nodes.erase(it);
            continue;
        }
        auto survivor = std::make_shared<Node>();
        survivor->current = it->second->durable;
        survivor->durable = it->second->durable;
        survivor->nameDurable = true;
        it->second = std::move(survivor);
        ++it;
    }
}

void StateStore::powerCutKeeping(std::uint32_t seed) {
    m_down = true;
    // The added 1 keeps seed 0 from giving a zero state, which the shifts below would leave at
    // zero so that every coin came up false. Seed 0 starts at 1, and its first coin turns the
    // state into 270369, which is odd and so true.
    std::uint32_t state = seed * 2654435761u + 1;
    auto coin = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state & 1) != 0;
    };
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        const Node& before = *it->second;
        // A coin is drawn here only for a name never flushed. Files are visited in name order, so
        // the same seed and the same files give the same outcome.
        if (!before.nameDurable && !coin()) {
            it = m_nodes.erase(it);
            continue;
        }
        auto survivor = std::make_shared<Node>();
        std::vector<std::byte> kept(coin() ? before.current.size() : before.durable.size());
        for (std::size_t page = 0; page < kept.size(); page += kPage) {
            const std::vector<std::byte>& from = coin() ? before.current : before.durable;
            const std::size_t end = std::min(kept.size(), page + kPage);
            for (std::size_t i = page; i < end; ++i) {
                // The chosen version may be shorter than the chosen size. With 6000 bytes current,
                // 5000 durable and the current size kept, a second page taken from durable has its
                // bytes up to 4999 and zeros from 5000 to 5999.
                kept[i] = i < from.size() ? from[i] : std::byte{0};
            }
        }
        survivor->current = kept;
        survivor->durable = std::move(kept);
        survivor->nameDurable = true;
        // Releases the map's hold on the old Node, so before must not be used after this.
        it->second = std::move(survivor);
        ++it;
    }
}

std::vector<Text> StateStore::names() const {
    std::vector<Text> result;
    for (const auto& [name, node] : m_nodes) {
        result.push_back(name);
    }
    return result;
}

std::optional<std::vector<std::byte>> StateStore::contents(TextView name) const {
    const auto found = m_nodes.find(name);
    if (found == m_nodes.end()) {
        return std::nullopt;
    }
    return found->second->current;
}

void StateStore::setContents(TextView name, std::vector<std::byte> bytes) {
    // Replaces the Node instead of overwriting it: handles already open keep the old contents, and
    // a lock held on the old Node does not carry over. Neither the read-only flag nor the capacity
    // is consulted.
    auto node = std::make_shared<Node>();
    node->current = bytes;
    node->durable = std::move(bytes);
    node->nameDurable = true;
    m_nodes[Text(name)] = std::move(node);
}

bool StateStore::locked(TextView name) const {
    const auto found = m_nodes.find(name);
    return found != m_nodes.end() && found->second->lockHolder != nullptr;
}

}  // namespace tarvane::model
