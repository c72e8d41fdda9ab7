// The shared control layout.
#include "platform/layout/ControlLayout.h"

#include <algorithm>
#include <cstdlib>

#include "base/Failure.h"

namespace tarvane::layout {

namespace {

// Keeps the controls' places in twips and hands the toolkit pixel rectangles through the hooks. A
// write changes the entry and then goes through placeOne: other controls move at once, while a
// label is only announced and may still owe a measured size or a right alignment. settleTwips
// works those debts out, reached from settle, from the reads of left and width and from a width
// write. create must run first, since the other calls look controls up in the entries it fills.
bool isLabel(const ControlSpec& design) {
    return design.kind == ControlKind::Label;
}

bool covers(ControlKind kind) {
    return kind == ControlKind::TextBox || kind == ControlKind::OptionButton;
}

}  // namespace

void ControlLayout::create(std::span<const ControlSpec> controls, const PixelGrid& grid,
                           Captions captions) {
    m_grid = grid;
    m_entries.assign(controls.size(), Entry{});
    for (const ControlSpec& design : controls) {
        // The id is the index, so the table's ids must run from 0 to its size less one without
        // repeats; at() throws for one beyond that.
        Entry& created = m_entries.at(static_cast<std::size_t>(design.id));
        // Only a pointer is kept, so the table must live as long as the layout uses it.
        created.design = &design;
        created.place = {design.left, design.top, design.width, design.height};
        created.measured = !(captions == Captions::Measured && isLabel(design) && design.autoSize);
    }
}

std::vector<ControlId> ControlLayout::tabOrder() const {
    std::vector<ControlId> order;
    order.reserve(m_entries.size());
    for (const Entry& each : m_entries) {
        order.push_back(each.design->id);
    }
    // -1 turns into the largest unsigned number: no place in the tab order comes last.
    std::stable_sort(order.begin(), order.end(), [this](ControlId a, ControlId b) {
        return static_cast<unsigned>(entry(a).design->tabIndex) <
               static_cast<unsigned>(entry(b).design->tabIndex);
    });
    return order;
}

void ControlLayout::placeAll() {
    for (const ControlId id : tabOrder()) {
        Entry& each = entry(id);
        if (each.design->kind != ControlKind::Timer) {
            if (isLabel(*each.design)) {
                m_hooks.labelMoved(id);
            } else {
                m_hooks.moveWidget(id, pixelPlace(id));
            }
        }
    }
    coverOptions();
}

void ControlLayout::coverOptions() {
    std::vector<Cover> found;
    for (const Entry& option : m_entries) {
        if (option.design->kind != ControlKind::OptionButton) {
            continue;
        }
        const PixelRect own = pixelPlace(option.design->id);
        // One vector serves the options in turn: a hook that needs the covers after its call must
        // copy them.
        found.clear();
        for (const Entry& box : m_entries) {
            if (box.design->kind != ControlKind::TextBox) {
                continue;
            }
            const PixelRect over = pixelPlace(box.design->id);
            // The overlap of the two rectangles. An option at x 10, 100 wide, and a box at x 80,
            // 50 wide, overlap from 80 to 110, which is x 70, width 30 in the option's own pixels.
            // Rectangles that merely touch give left equal to right and are no cover.
            const int left = std::max(own.x, over.x), top = std::max(own.y, over.y);
            const int right = std::min(own.x + own.width, over.x + over.width);
            const int bottom = std::min(own.y + own.height, over.y + over.height);
            if (left < right && top < bottom) {
                found.push_back(
                    {box.design->id, {left - own.x, top - own.y, right - left, bottom - top}});
            }
        }
        m_hooks.coverOption(option.design->id, found);
    }
}

float ControlLayout::left(ControlId id) {
    Entry& read = entry(id);
    settleTwips(read);
    return read.place.left;
}

float ControlLayout::width(ControlId id) {
    Entry& read = entry(id);
    settleTwips(read);
    return read.place.width;
}

void ControlLayout::setLeft(ControlId id, float twips) {
    Entry& moved = entry(id);
    // An alignment still owed would overwrite this left when the label is next settled. A measure
    // still owed stays owed, as it changes the size alone.
    moved.alignedRight.reset();
    moved.alignedText.reset();
    moved.place.left = twips;
    placeOne(moved);
}

void ControlLayout::setWidth(ControlId id, float twips) {
    Entry& sized = entry(id);
    settleTwips(sized);  // an aligned place owed takes the width the label had
    // Settling has also marked the label measured, so this width stands until its text changes.
    sized.place.width = twips;
    placeOne(sized);
}

void ControlLayout::alignRight(ControlId label, ControlId edge) {
    Entry& aligned = entry(label);
    if (!isLabel(*aligned.design)) {
        throw Failure(texts::kInvalidCallOrArgument);
    }
    // Reading the edge settles it first, which may measure it if it is a label too.
    const float right = left(edge) + width(edge);
    // A kept text belongs to the earlier alignment; this one goes by the text the label has now.
    aligned.alignedText.reset();
    if (aligned.measured) {
        aligned.alignedRight.reset();
        aligned.place.left = right - aligned.place.width;
    } else {
        aligned.alignedRight = right;  // worked out with the width, when the label is seen
    }
    placeOne(aligned);
}

bool ControlLayout::keepsEarlierText(const Entry& label) const {
    // Only the first change after alignRight keeps a text: aligned with A, then set to B and C,
    // the label still aligns by A.
    return label.alignedRight && !label.alignedText;
}

void ControlLayout::keepEarlierText(Entry& label, Text earlier) {
    label.alignedText = std::move(earlier);
}

bool ControlLayout::owesPlace(ControlId label) const {
    const Entry& held = entry(label);
    return !held.measured || held.alignedRight;
}

PixelRect ControlLayout::settle(ControlId label) {
    settleTwips(entry(label));
    return pixelPlace(label);
}

// With a kept text the label is measured twice. At 96 dots an inch, a right edge of 3000 and an
// earlier text 40 pixels wide give left 3000 - 600 = 2400; a current text of 60 pixels then makes
// the width 900, and the left stays.
void ControlLayout::settleTwips(Entry& owing) {
    const ControlId id = owing.design->id;
    if (owing.alignedRight && owing.alignedText) {
        // The label's right edge where alignRight put it, by the width of the text it had then.
        const PixelSize size = m_hooks.measure(id, &*owing.alignedText);
        owing.place.left = *owing.alignedRight - m_grid.twipsX(size.width);
        owing.alignedRight.reset();
        owing.alignedText.reset();
    }
    if (!owing.measured) {
        const PixelSize size = m_hooks.measure(id, nullptr);
        owing.place.width = m_grid.twipsX(size.width);
        owing.place.height = m_grid.twipsY(size.height);
        owing.measured = true;
    }
    // Must follow the measure, as it needs the current text's width.
    if (owing.alignedRight) {
        owing.place.left = *owing.alignedRight - owing.place.width;
        owing.alignedRight.reset();
    }
}

void ControlLayout::placeOne(Entry& moved) {
    const ControlId id = moved.design->id;
    if (isLabel(*moved.design)) {
        m_hooks.labelMoved(id);
        return;
    }
    m_hooks.moveWidget(id, pixelPlace(id));
    // Only these two kinds take part in covers, so moving another kind leaves them as they are.
    if (covers(moved.design->kind)) {
        coverOptions();
    }
}

PixelRect ControlLayout::pixelPlace(ControlId id) const {
    const Entry& placed = entry(id);
    const Place& p = placed.place;
    if (placed.design->kind == ControlKind::Line) {
        // A line runs through its place, its thickness centred on it.
        const int x0 = m_grid.x(p.left), y0 = m_grid.y(p.top);
        const int x1 = m_grid.x(p.left + p.width), y1 = m_grid.y(p.top + p.height);
        const int thickness = std::max(placed.design->thicknessPx, 1);
        const int half = thickness / 2;
        const bool horizontal = y0 == y1;
        // A level line from x 10 to 110 at y 50, 3 thick, gives x 10, y 49, width 100, height 3.
        // Other lines grow by the thickness both ways: upright at x 10 from y 20 to 80 gives x 9,
        // y 19, width 3, height 63.
        return {std::min(x0, x1) - (horizontal ? 0 : half), std::min(y0, y1) - half,
                std::abs(x1 - x0) + (horizontal ? 0 : thickness), std::abs(y1 - y0) + thickness};
    }
    if (isLabel(*placed.design)) {
        // A label's size is the pixels its text was measured in: its own length gives them back.
        return {m_grid.x(p.left), m_grid.y(p.top), m_grid.x(p.width), m_grid.y(p.height)};
    }
    // The grid's mode decides the size: at 96 dots an inch, left 7 and width 16 make 2 pixels
    // between edges but 1 by own length.
    return {m_grid.x(p.left), m_grid.y(p.top), m_grid.width(p.left, p.width),
            m_grid.height(p.top, p.height)};
}

ControlLayout::Place ControlLayout::place(ControlId id) const {
    return entry(id).place;
}

ControlLayout::Entry& ControlLayout::entry(ControlId id) {
    return m_entries.at(static_cast<std::size_t>(id));
}

const ControlLayout::Entry& ControlLayout::entry(ControlId id) const {
    return m_entries.at(static_cast<std::size_t>(id));
}

}  // namespace tarvane::layout
