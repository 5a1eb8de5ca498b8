#include "widgetscreen.h"

#include "gui/theme.h"

namespace widgetscreen {

namespace {

uint32_t codeOf(char c)
{
    switch (c) {
    case 'E':
        return KEY_ENTER;
    case 'X':
        return KEY_ESC;
    case 'U':
        return KEY_UP;
    case 'D':
        return KEY_DOWN;
    case 'M':
        return KEY_MENU;
    case '1':
        return KEY_1;
    case '2':
        return KEY_2;
    case '3':
        return KEY_3;
    case '4':
        return KEY_4;
    case '5':
        return KEY_5;
    default:
        return 0;
    }
}

}  // namespace

uint32_t polyCovered(uint32_t colour, unsigned a8, uint32_t under)
{
    const int k = int(255 * a8);
    const uint32_t c = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int u = int((under >> shift) & 0xFF), t = int((c >> shift) & 0xFF);
        out |= uint32_t(u + (((t - u) * k) >> 16)) << shift;
    }
    return out;
}

uint32_t curveLineOver(uint32_t under)
{
    return polyCovered(GetColor(COLOR_EDIT), 204, under);
}

uint32_t roleRgb(int role)
{
    const uint32_t c = GetColor(role);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

uint32_t play(formharness::Harness& h, const char* script, uint32_t start)
{
    uint32_t at = start;
    for (const char* p = script; *p; ++p) {
        const uint32_t code = codeOf(*p);
        if (!code)
            continue;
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
    h.run(form, int((end - h.now() + 200) / formharness::Harness::TICK_MS));
}

}  // namespace widgetscreen
