/*
 * Turns short key strings into timed presses on the harness, and computes the colour a covered
 * pixel should have.
 */
#include "widgetscreen.h"

#include "gui/theme.h"
#include "keyschedule.h"

namespace widgetscreen {

uint32_t polyCovered(uint32_t colour, unsigned a8, uint32_t under)
{
    const int k = int(255 * a8);
    const uint32_t c = testgui::rgb(colour);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int u = int((under >> shift) & 0xFF), t = int((c >> shift) & 0xFF);
        // The shift rounds down, so even a8 = 255 stops short: k is 65025, and a channel going
        // from 0 to 255 ends at 253.
        out |= uint32_t(u + (((t - u) * k) >> 16)) << shift;
    }
    return out;
}

uint32_t curveLineOver(uint32_t under)
{
    return polyCovered(GetColor(COLOR_EDIT), 204, under);
}

uint32_t play(formharness::Harness& h, const char* script, uint32_t start)
{
    uint32_t at = start;
    for (const char* p = script; *p; ++p) {
        const uint32_t code = scriptKey(*p);
        if (!code)
            continue;
        // Looking one character ahead stays in bounds, because after the last key it reads the
        // terminator.
        const bool held = p[1] == '+';
        const uint32_t hold = held ? 4000 : 40;
        h.press(code, at, hold);
        at += hold + 60;
    }
    return at;
}

void runScript(formharness::Harness& h, Form* form, const char* script)
{
    const uint32_t end = play(h, script, h.now() + 100);
    // The extra 200 ms lets the last key settle before the run ends.
    h.run(form, int((end - h.now() + 200) / formharness::Harness::TICK_MS));
}

}  // namespace widgetscreen
