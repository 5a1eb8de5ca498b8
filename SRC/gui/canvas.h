#pragma once

// A full-width drawing area without children or focus: its owner paints it through a
// Delegate. Its height is its fixedHeight.

#include "gui/bformcomponent.h"
#include "gui/delegate.h"

class DisplayAdapter;

class Canvas : public FormComponent {
public:
    typedef Delegate<void(DisplayAdapter*)> Painter;

    Painter painter;

    explicit Canvas(const Painter& painter = Painter(), short height = 0);
    ~Canvas() override;

    int16_t componentWidth() const override;
    int16_t componentHeight() const override;
    // Calls the painter with the canvas's viewport.
    void printComponent(DisplayAdapter* adapter, bool selected) override;
};
