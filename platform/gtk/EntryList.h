// The list's entries as the program holds them (exact UTF-16, packed end to end in large blocks)
// and the list model the ListView shows them through. Depends on base and gtkmm only.
#pragma once

#include <giomm/listmodel.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Text.h"

namespace tarvane::gtk {

// The model shows a prefix of the entries: entries appended after it reach the model, and so
// the widget, when show() is called, in one items-changed signal. Its rows are made when the
// widget asks for them (a string object per call, for the rows on screen), so the list costs
// the entries' own texts and little more, however many there are.
class EntryList {
  public:
    EntryList();
    ~EntryList();
    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;

    // The model, owned by this list; it stays valid (and empty) after the list has gone for as
    // long as the widget holds a reference to it.
    GListModel* model() const;

    std::size_t size() const { return m_slots.size(); }
    // Valid until the list next changes.
    TextView at(std::size_t index) const;
    // Both throw std::bad_alloc when memory runs out, and leave the entries as they were.
    void append(TextView text);
    void set(std::size_t index, TextView text);
    // Empties the entries and the model at once.
    void clear();

    // How many entries the model shows, and the signals that bring it up to date: the entries
    // appended since, and the shown rows from..to-1 rewritten since.
    std::size_t shown() const { return m_shown; }
    void showAppended();
    void showRewritten(std::size_t from, std::size_t to);

  private:
    // Where an entry's units lie: the block's index and the offset in it, packed, and how many.
    struct Slot {
        std::uint32_t where;
        std::uint32_t length;
    };
    struct Block {
        std::unique_ptr<char16_t[]> units;
        std::size_t used;
    };
    // Room for a text of 1 unit or more: a place in the block being filled, or a block of its
    // own for a text longer than a block. May start a new block; throws when memory runs out.
    Slot reserve(std::size_t length);
    char16_t* units(Slot slot) const;
    // Packs the live texts into fresh blocks, dropping the old texts of rewritten entries.
    void compact();

    std::vector<Block> m_blocks;
    static constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);
    std::size_t m_filling = kNoBlock;  // the block new texts go into
    std::vector<Slot> m_slots;         // one an entry, in the list's order
    std::size_t m_live = 0;            // units that the entries' texts take
    std::size_t m_garbage = 0;         // units of texts that entries no longer hold
    std::size_t m_shown = 0;
    class Model;
    Glib::RefPtr<Model> m_model;
};

}  // namespace tarvane::gtk
