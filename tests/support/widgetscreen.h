#pragma once

// Test-only pieces for driving one widget on a screen through the form manager: a screen that
// closes on F5, a wrapper that records where its widget was drawn, and key scripts written as
// short strings.

#include "formharness.h"
#include "gui/display.h"
#include "gui/form.h"
#include "testcomponents.h"

#include <cstdint>
#include <string>
#include <utility>

namespace widgetscreen {

// A plain screen; F5 closes it when no widget used the key.
class Screen : public Form {
public:
    bool buttonClicked(ButtonCode code, int repeat) override
    {
        if (Form::buttonClicked(code, repeat))
            return true;
        if (code != KEY_5)
            return false;
        removeForm();
        return true;
    }
};

// A widget that remembers the screen position of its last viewport.
template<class W> class Recorded : public W {
public:
    template<class... A> explicit Recorded(A&&... args) : W(std::forward<A>(args)...) {}
    int drawnX = -1, drawnY = -1, drawnW = 0, drawnH = 0;
    void printComponent(DisplayAdapter* adapter, bool selected) override
    {
        const DisplayAdapter::PositionOffset o = adapter->origin();
        drawnX = o.x;
        drawnY = o.y;
        drawnW = adapter->getWidth();
        drawnH = adapter->getHeight();
        W::printComponent(adapter, selected);
    }
};

// A recorded widget that also notes, per key (releases left out), '1' when it used the key and
// '0' when not.
template<class W> class Keyed : public Recorded<W> {
public:
    template<class... A> explicit Keyed(A&&... args) : Recorded<W>(std::forward<A>(args)...) {}
    std::string used;
    bool buttonClicked(ButtonCode code, int repeat) override
    {
        const bool r = W::buttonClicked(code, repeat);
        if (!(code & KEY_RELEASED))
            used += r ? '1' : '0';
        return r;
    }
};

// A pixel fully covered by a Poly in `colour` (0xAABBGGRR) at opacity byte a8 over `under`
// (0xRRGGBB): each channel moves (colour - under) x 255 x a8 >> 16.
uint32_t polyCovered(uint32_t colour, unsigned a8, uint32_t under);
// A pixel fully covered by a curve editor's line (role 10 at opacity 0.8) over `under`.
uint32_t curveLineOver(uint32_t under);
using testgui::roleRgb;  // a colour role as 0xRRGGBB

// Schedules a key script from harness time `start`, one key every 100 ms held for 40 ms:
// E Enter, X Esc, U Up, D Down, M Menu, 1..5 the soft keys; a '+' after a key holds it for
// 4000 ms. Blanks are ignored. Returns the time after the last key, for run()'s tick count.
uint32_t play(formharness::Harness& h, const char* script, uint32_t start = 100);

// Runs the form until every key of the script has been handled and the screen redrawn.
void runScript(formharness::Harness& h, Form* form, const char* script);

}  // namespace widgetscreen
