// The layout every toolkit shares: each control's place in twips and in pixels, when a
// self-sizing label measures its text and where an owed right alignment puts it, the order the
// controls are made in (the tab order), a line's rectangle and which option buttons lie under
// which text boxes. A toolkit gives it only native acts (LayoutHooks). Depends on base and the
// platform interfaces only.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/Text.h"
#include "platform/Toolkit.h"
#include "platform/layout/PixelGrid.h"

namespace tarvane::layout {

// The part of an option button a text box lies over, in the option's own pixels.
struct Cover {
    ControlId textBox;
    PixelRect part;
};

// What the layout asks of a toolkit.
class LayoutHooks {
  public:
    // The size in pixels of a label's text as its widget draws it: its current text
    // (`earlier` nullptr), or a text it showed before.
    virtual PixelSize measure(ControlId label, const Text* earlier) = 0;
    // A control other than a label moves to `place` and takes its size.
    virtual void moveWidget(ControlId id, const PixelRect& place) = 0;
    // A label's place changed: the toolkit shows it now or holds it, and asks for it with
    // ControlLayout::settle when it hands the label to the screen.
    virtual void labelMoved(ControlId label) = 0;
    // The text boxes that lie over an option button (none: nothing does any more): they stay on
    // top and take the clicks there, raised over it or cut out of it.
    virtual void coverOption(ControlId option, std::span<const Cover> covers) = 0;

  protected:
    ~LayoutHooks() = default;
};

class ControlLayout {
  public:
    // The table's widths of self-sizing labels are their captions' in the design's font: a
    // toolkit that keeps them measures a label first when its text changes, one whose fonts
    // differ measures the captions too.
    enum class Captions { TableWidths, Measured };

    explicit ControlLayout(LayoutHooks& hooks) : m_hooks(hooks) {}
    ControlLayout(const ControlLayout&) = delete;
    ControlLayout& operator=(const ControlLayout&) = delete;

    // Takes the table's places; calls no hook.
    void create(std::span<const ControlSpec> controls, const PixelGrid& grid, Captions captions);
    const PixelGrid& grid() const { return m_grid; }

    // The controls in the order a toolkit makes them: by tab index, those without a place in it
    // last, in the table's order among equals. That order is the tab order, and the order in
    // which overlapping controls are drawn and given to assistive tools.
    std::vector<ControlId> tabOrder() const;
    // Every control to its place (labelMoved for labels), then the option buttons' covers.
    void placeAll();
    // The option buttons' covers, worked out from the places in pixels now.
    void coverOptions();

    // The window's reads and writes. A read works out what is owed first: it measures on demand.
    float left(ControlId id);
    float width(ControlId id);
    void setLeft(ControlId id, float twips);
    void setWidth(ControlId id, float twips);
    // See Toolkit::alignRight. Throws Failure for a control that is no label.
    void alignRight(ControlId label, ControlId edge);
    // A self-sizing label is to show a new text: it is measured again when it is seen. An
    // aligned place still owed keeps the width of the text it was asked with: only then is
    // `earlier` called, for the text the label shows until now.
    template <class Earlier>
    void textChanged(ControlId label, Earlier&& earlier);

    // Whether a label's place waits for a measure or an alignment.
    bool owesPlace(ControlId label) const;
    // Works out what the label owes (measuring at most once) and gives its place in pixels: what
    // a toolkit calls as it hands the label to the screen.
    PixelRect settle(ControlId label);
    // A control's place in pixels as it stands, nothing worked out.
    PixelRect pixelPlace(ControlId id) const;
    // A control's place in twips as it stands, nothing worked out.
    struct Place {
        float left = 0, top = 0, width = 0, height = 0;
    };
    Place place(ControlId id) const;

  private:
    struct Entry {
        const ControlSpec* design = nullptr;
        Place place;
        // A self-sizing label measures its text only when it is seen (handed to the screen, or
        // its width or left read): until then its width and height are those of an earlier text.
        bool measured = true;
        // An alignRight not yet worked out: the right edge in twips, and the text whose width it
        // takes when that is not the label's current one (set again since).
        std::optional<float> alignedRight;
        std::optional<Text> alignedText;
    };

    Entry& entry(ControlId id);
    const Entry& entry(ControlId id) const;
    bool keepsEarlierText(const Entry& label) const;
    void keepEarlierText(Entry& label, Text earlier);
    void settleTwips(Entry& entry);
    void placeOne(Entry& entry);

    LayoutHooks& m_hooks;
    PixelGrid m_grid;
    std::vector<Entry> m_entries;  // indexed by ControlId
};

template <class Earlier>
void ControlLayout::textChanged(ControlId label, Earlier&& earlier) {
    Entry& changed = entry(label);
    if (!changed.design->autoSize) {
        return;
    }
    if (keepsEarlierText(changed)) {
        keepEarlierText(changed, Text(earlier()));
    }
    changed.measured = false;
}

}  // namespace tarvane::layout
