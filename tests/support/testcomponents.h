#pragma once

// Test-only components to build trees with, and a helper that prints a tree into a fresh frame
// of the LCD and reads its pixels back.

#include "gui/bformcomponent.h"
#include "gui/frame.h"
#include "gui/row.h"

#include <cstdint>
#include <string>
#include <vector>

class DisplayAdapter;

// A leaf widget with a settable natural size, focusability and key answers. It paints its
// whole viewport in `colour` (when that has alpha) and records how it was drawn.
class TestWidget : public FormComponent {
public:
    explicit TestWidget(int16_t width = 40, int16_t height = 20, bool focusable = true);
    ~TestWidget() override;

    int16_t naturalWidth;
    int16_t naturalHeight;
    uint32_t usedKeys = 0;    // keys buttonClicked reports as used
    bool enterEdits = false;  // an in-place editor: Enter toggles the editing bit, and while
                              // editing the rotary keys and Esc are used too
    uint32_t colour = 0;      // 0xAABBGGRR painted over the viewport; alpha 0 = nothing

    // What happened to it.
    int prints = 0;
    bool lastSelected = false;
    int lastX = 0, lastY = 0, lastW = 0, lastH = 0;  // absolute origin and size of the last viewport
    int keys = 0;
    ButtonCode lastKey = KEY_NONE;
    int lastRepeat = 0;
    int checks = 0;
    FormComponent* lastChecked = nullptr;
    int returns = 0;                        // returnFocus calls
    std::vector<bool> focusChanges;         // focusAboutToChange arguments, in order
    bool* deleted = nullptr;                // set to true by the destructor
    int16_t* parentIndexAtDeath = nullptr;  // the parent's focusedIndex when the destructor ran

    int16_t componentWidth() const override { return naturalWidth; }
    int16_t componentHeight() const override { return naturalHeight; }
    void focusAboutToChange(bool gaining) override { focusChanges.push_back(gaining); }
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    bool buttonClicked(ButtonCode code, int repeat) override;
    void returnFocus() override { ++returns; }
    void check(FormComponent* component) override;

    // Fluent setters for building trees.
    TestWidget* stretch(bool on = true);
    TestWidget* paint(uint32_t c);
    TestWidget* uses(uint32_t keyMask);
    TestWidget* editor();
    TestWidget* hidden();
};

// Counts change callbacks by sender; install with listen().
struct CallbackLog {
    std::vector<FormComponent*> senders;
    void listen(FormComponent* c);
    void record(FormComponent* sender) { senders.push_back(sender); }
    int count(const FormComponent* sender) const;
    void clear() { senders.clear(); }
};

// A row holding the given children (automatic widths).
Row* makeRow(std::initializer_list<FormComponent*> children);

namespace testgui {

// The LCD host, colours in their default profile and a cleared draw layer.
void ensureLcd(uint32_t background = 0xFF000000);

// Clears the draw layer, then prints `c` through DisplayAdapter::drawComponent in a viewport at
// (x, y, w, h) of a fresh root adapter, `times` times over (the frame glides once per print).
void printInto(FormComponent& c, int x, int y, int w, int h, int times = 1, uint32_t background = 0xFF000000);

// Pixel of the draw layer as 0xRRGGBB, and a colour word 0xAABBGGRR as the 0xRRGGBB it gives
// when drawn opaque.
uint32_t pixel(int x, int y);
constexpr uint32_t rgb(uint32_t colour)
{
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}
// The 0xRRGGBB a colour role of the current profile gives when drawn opaque.
uint32_t roleRgb(int role);
// The blend of colour (with its alpha) over an opaque 0xRRGGBB background, as the driver does it.
uint32_t blend(uint32_t colour, uint32_t background);

// When ORVA_TEST_FRAMES names a folder, writes the draw layer there as <name>.png.
void saveFrame(const std::string& name);

}  // namespace testgui
