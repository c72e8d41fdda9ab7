// What the window needs of a window toolkit: one fixed-size top-level window built from a table of
// controls, and plain operations on those controls. Toolkit-neutral: no toolkit header here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/Checked16.h"
#include "base/Text.h"

namespace tarvane {

using ControlId = int;

enum class ControlKind { Label, TextBox, CommandButton, OptionButton, ListBox, Line, Timer };

struct Rgb {
    std::uint8_t red, green, blue;
};

struct FontSpec {
    const char16_t* face;
    float points;
    int charset;
    int weight;
};

// One control of the window. Places and sizes are twips from the client area's top-left corner.
// A line runs from (left, top) to (left + width, top + height) with a thickness in pixels.
struct ControlSpec {
    ControlId id;
    const char* name;
    ControlKind kind;
    const char16_t* caption;
    float left, top, width, height;
    int tabIndex;  // -1: no place in the tab order
    bool autoSize = false;
    bool transparent = false;
    std::optional<Rgb> foreColor = std::nullopt;
    const FontSpec* font = nullptr;  // nullptr: the window's font
    int intervalMs = 0;              // timers
    int thicknessPx = 0;             // lines
    // What an assistive tool reads for a control that shows no text of its own: the control whose
    // caption names it (-1: none), and a further description of its part (nullptr: none); or,
    // where no caption names it, a name of its own (nullptr: none).
    ControlId labelledBy = -1;
    const char16_t* description = nullptr;
    const char16_t* accessibleName = nullptr;
};

struct WindowSpec {
    const char16_t* caption;
    float clientWidth, clientHeight;  // twips
    FontSpec font;
};

// The one item of the list's context menu, as the window gives it each time the menu opens.
struct MenuItem {
    Text text;
    bool enabled = false;
};

// The window's handlers, called by the toolkit from its event processing.
class WindowEvents {
  public:
    virtual void onClick(ControlId id) = 0;
    virtual void onTimer(ControlId id) = 0;
    // The close box; the toolkit destroys nothing by itself.
    virtual void onCloseRequest() = 0;
    // Asked each time the list's context menu opens (a right-click on the list; the Menu key or
    // Shift+F10 while the list has the focus): the menu shows this one item, greyed when it is
    // not enabled. Must not fail.
    virtual MenuItem listMenuItem() = 0;
    // The menu's enabled item chosen, or Ctrl+Z pressed while the focus is in no text box (in a
    // text box Ctrl+Z stays the box's own).
    virtual void onUndo() = 0;

  protected:
    ~WindowEvents() = default;
};

class Toolkit {
  public:
    virtual ~Toolkit() = default;

    // Creates the window and every control of the table, visible and enabled, timers running;
    // the window is not shown yet.
    virtual void createWindow(const WindowSpec& window, std::span<const ControlSpec> controls,
                              WindowEvents& events) = 0;
    // Shows the window at the system's default place with the focus in `focus`.
    virtual void showWindow(ControlId focus) = 0;
    virtual void destroyWindow() = 0;

    virtual void hide(ControlId id) = 0;
    virtual float left(ControlId id) = 0;
    virtual float width(ControlId id) = 0;
    virtual void setLeft(ControlId id, float twips) = 0;
    virtual void setWidth(ControlId id, float twips) = 0;
    // Puts the label's right edge on the right edge of `edge`: its Left becomes the edge's Left +
    // Width - the label's own Width, read now. The label's Width and Left are those of its text
    // whenever anyone sees them, on screen or through left() and width(); a toolkit may measure
    // the text and place the label only then (when it hands a held label to the screen, or when
    // left or width is read), so that texts nobody sees are never measured. A later setText does
    // not move the label again; a later setLeft or alignRight replaces this place.
    virtual void alignRight(ControlId label, ControlId edge) = 0;

    // A label that sizes itself takes the width of its new text (measured when it is seen, as
    // alignRight says).
    virtual Text text(ControlId id) = 0;
    virtual void setText(ControlId id, TextView text) = 0;

    virtual void clearList(ControlId id) = 0;
    virtual void appendItem(ControlId id, TextView text) = 0;
    virtual Int16 itemCount(ControlId id) = 0;
    // Index checks belong to the caller: index is within 0..count-1.
    virtual Text item(ControlId id, Int16 index) = 0;
    virtual void setItem(ControlId id, Int16 index, TextView text) = 0;

    // Handles the window events that are waiting, once, and returns; handlers may run inside.
    virtual void processPendingEvents() = 0;
    // Shows at once what running handlers hold back for the screen (labels' texts and places,
    // and what the list holds with them), without handling any input and without running any
    // handler: for a run that lets no events run until it has ended, so that the status text it
    // set first is seen while it works. Outside every handler nothing is held, and it does no
    // more than paint what is waiting.
    virtual void showHeldNow() = 0;

    virtual std::intptr_t windowHandle() = 0;
};

}  // namespace tarvane
