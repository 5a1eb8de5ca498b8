#pragma once

// Key scripts for field tests through the harness: one character per key, each held 40 ms with
// 40 ms between keys, from `start` ms (harness time) on.
//   E Enter, H Enter held 1500 ms (auto-repeat), U Up, D Down, M Menu, X Esc, 1..5 the soft keys
// Other characters are skipped (use blanks to group). Returns the time after the last key.

#include "formharness.h"
#include "gui/bformcomponent.h"

#include <cstdint>

inline uint32_t schedule(formharness::Harness& h, const char* keys, uint32_t start = 100)
{
    uint32_t t = start;
    for (const char* p = keys; *p; ++p) {
        uint32_t code = 0;
        uint32_t hold = 40;
        switch (*p) {
        case 'E':
            code = KEY_ENTER;
            break;
        case 'H':
            code = KEY_ENTER;
            hold = 1500;
            break;
        case 'U':
            code = KEY_UP;
            break;
        case 'D':
            code = KEY_DOWN;
            break;
        case 'M':
            code = KEY_MENU;
            break;
        case 'X':
            code = KEY_ESC;
            break;
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
            code = 1u << (*p - '1');
            break;
        default:
            continue;
        }
        h.press(code, t, hold);
        t += hold + 40;
    }
    return t;
}

// Ticks that play a script ending at `end` and let its last key settle.
inline int ticksFor(uint32_t end)
{
    return int(end / formharness::Harness::TICK_MS) + 10;
}
