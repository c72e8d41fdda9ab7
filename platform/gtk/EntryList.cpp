// The entries and their model: a type of our own implementing Gio::ListModel over the entries,
// whose items are Gtk::StringObjects made per call from the entry's text as shown. The model is a
// gtkmm object: its vfuncs cost what the C ones did (the list asks for the rows it shows only).
#include "platform/gtk/EntryList.h"

#include <gtkmm/stringobject.h>

#include <algorithm>
#include <limits>
#include <new>

namespace tarvane::gtk {

// The model the widget holds; it may outlive the list, and then shows no rows. The interface
// comes first among the bases: it must be added to the type before Glib::Object makes the instance.
class EntryList::Model final : public Gio::ListModel, public Glib::Object {
  public:
    static Glib::RefPtr<Model> create(const EntryList& owner) {
        // A gtkmm object of a type of our own is made with new; its reference owns it.
        return Glib::make_refptr_for_instance<Model>(new Model(owner));
    }
    void forget() { m_owner = nullptr; }
    void changed(guint position, guint removed, guint added) {
        items_changed(position, removed, added);
    }

  protected:
    explicit Model(const EntryList& owner)
        : Glib::ObjectBase(typeid(Model)), Gio::ListModel(), Glib::Object(), m_owner(&owner) {}

    GType get_item_type_vfunc() override { return Gtk::StringObject::get_type(); }
    guint get_n_items_vfunc() override {
        return m_owner != nullptr ? static_cast<guint>(m_owner->shown()) : 0;
    }
    gpointer get_item_vfunc(guint position) override {
        if (m_owner == nullptr || position >= m_owner->shown()) {
            return nullptr;
        }
        // Made anew for each call: the widget asks only for the rows it shows and keeps those.
        // The caller owns the reference returned; the wrapper's own goes when `item` does.
        try {
            const auto item = Gtk::StringObject::create(utf8ForDisplay(m_owner->at(position)));
            return item->gobj_copy();
        } catch (...) {
            // No exception may unwind into GTK; the C call cannot throw (it aborts when memory
            // runs out, as GLib does everywhere).
            return gtk_string_object_new("");
        }
    }

  private:
    const EntryList* m_owner;
};

namespace {

// A block holds this many units (64 KiB), so that the last block's unused end costs little; an
// offset in it takes kOffsetBits of a slot's place, the block's index the rest.
constexpr unsigned kOffsetBits = 15;
constexpr std::size_t kBlockUnits = std::size_t{1} << kOffsetBits;
constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kOffsetBits);

// Makes room for one more element ahead of a change, so that the push_back after it cannot
// fail; grows by doubling, as push_back would.
template <class Vector>
void makeRoom(Vector& vector) {
    if (vector.size() == vector.capacity()) {
        vector.reserve(std::max<std::size_t>(16, vector.capacity() * 2));
    }
}

}  // namespace

EntryList::EntryList() : m_model(Model::create(*this)) {}

EntryList::~EntryList() {
    const auto removed = static_cast<guint>(m_shown);
    m_shown = 0;
    m_model->forget();
    if (removed > 0) {
        m_model->changed(0, removed, 0);
    }
}

GListModel* EntryList::model() const {
    return G_LIST_MODEL(m_model->gobj());
}

char16_t* EntryList::units(Slot slot) const {
    if (slot.length == 0) {
        return nullptr;  // an empty text has no place in any block
    }
    return m_blocks[slot.where >> kOffsetBits].units.get() + (slot.where & (kBlockUnits - 1));
}

TextView EntryList::at(std::size_t index) const {
    const Slot slot = m_slots[index];
    return TextView(units(slot), slot.length);
}

EntryList::Slot EntryList::reserve(std::size_t length) {
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw std::bad_alloc();
    }
    const bool ownBlock = length > kBlockUnits;
    const auto fits = [&] {
        return !ownBlock && m_filling != kNoBlock &&
               kBlockUnits - m_blocks[m_filling].used >= length;
    };
    if (!fits()) {
        if (m_blocks.size() >= kMaxBlocks) {
            compact();
        }
        if (!fits()) {
            if (m_blocks.size() >= kMaxBlocks) {
                throw std::bad_alloc();
            }
            makeRoom(m_blocks);
            m_blocks.push_back(Block{
                std::make_unique_for_overwrite<char16_t[]>(ownBlock ? length : kBlockUnits), 0});
            if (!ownBlock) {
                m_filling = m_blocks.size() - 1;  // a long text's block is full at once
            }
        }
    }
    const std::size_t index = ownBlock ? m_blocks.size() - 1 : m_filling;
    Block& block = m_blocks[index];
    const Slot slot{static_cast<std::uint32_t>((index << kOffsetBits) | block.used),
                    static_cast<std::uint32_t>(length)};
    block.used += length;
    return slot;
}

void EntryList::append(TextView text) {
    makeRoom(m_slots);
    if (text.empty()) {
        m_slots.push_back(Slot{0, 0});
        return;
    }
    const Slot slot = reserve(text.size());
    std::copy(text.begin(), text.end(), units(slot));
    m_slots.push_back(slot);
    m_live += text.size();
}

void EntryList::set(std::size_t index, TextView text) {
    const std::size_t old = m_slots[index].length;
    if (text.size() <= old) {
        // In place; the rest of the old text is left over.
        std::copy(text.begin(), text.end(), units(m_slots[index]));
        m_slots[index].length = static_cast<std::uint32_t>(text.size());
        m_garbage += old - text.size();
    } else {
        const Slot moved = reserve(text.size());
        std::copy(text.begin(), text.end(), units(moved));
        m_slots[index] = moved;
        m_garbage += old;
    }
    m_live = m_live - old + text.size();
    if (m_garbage > m_live && m_garbage > kBlockUnits) {
        try {
            compact();
        } catch (const std::bad_alloc&) {
            // No memory to pack into: the list stays as it is, only larger.
        }
    }
}

void EntryList::compact() {
    std::vector<Block> blocks;
    std::vector<Slot> slots;
    slots.reserve(m_slots.size());
    std::size_t filling = kNoBlock;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const TextView text = at(i);
        if (text.empty()) {
            slots.push_back(Slot{0, 0});
            continue;
        }
        const bool ownBlock = text.size() > kBlockUnits;
        if (ownBlock || filling == kNoBlock || kBlockUnits - blocks[filling].used < text.size()) {
            blocks.push_back(Block{
                std::make_unique_for_overwrite<char16_t[]>(ownBlock ? text.size() : kBlockUnits),
                0});
            if (!ownBlock) {
                filling = blocks.size() - 1;
            }
        }
        const std::size_t into = ownBlock ? blocks.size() - 1 : filling;
        Block& block = blocks[into];
        std::copy(text.begin(), text.end(), block.units.get() + block.used);
        slots.push_back(Slot{static_cast<std::uint32_t>((into << kOffsetBits) | block.used),
                             static_cast<std::uint32_t>(text.size())});
        block.used += text.size();
    }
    m_blocks = std::move(blocks);
    m_slots = std::move(slots);
    m_filling = filling;
    m_garbage = 0;
}

void EntryList::clear() {
    std::vector<Slot>().swap(m_slots);
    std::vector<Block>().swap(m_blocks);
    m_filling = kNoBlock;
    m_live = m_garbage = 0;
    const auto removed = static_cast<guint>(m_shown);
    m_shown = 0;
    if (removed > 0) {
        m_model->changed(0, removed, 0);
    }
}

void EntryList::showAppended() {
    if (m_shown >= m_slots.size()) {
        return;
    }
    const auto at = static_cast<guint>(m_shown);
    const auto added = static_cast<guint>(m_slots.size() - m_shown);
    m_shown = m_slots.size();
    m_model->changed(at, 0, added);
}

void EntryList::showRewritten(std::size_t from, std::size_t to) {
    to = std::min(to, m_shown);
    if (from >= to) {
        return;
    }
    const auto count = static_cast<guint>(to - from);
    m_model->changed(static_cast<guint>(from), count, count);
}

}  // namespace tarvane::gtk
