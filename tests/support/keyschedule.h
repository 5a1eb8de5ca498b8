#pragma once

// Key scripts for field tests through the harness: one character per key, each held 40 ms with
// 40 ms between keys, from `start` ms (harness time) on.
//   E Enter, H Enter held 1500 ms (auto-repeat), U Up, D Down, M Menu, X Esc, 1..5 the soft keys
// Other characters are skipped (use blanks to group). Returns the time after the last key.

#include "formharness.h"
#include "gui/bformcomponent.h"

#include <cstdint>
#include <functional>

// The key a script character stands for: E Enter, U Up, D Down, M Menu, X Esc, 1..5 the soft
// keys; KEY_NONE for any other character.
inline ButtonCode scriptKey(char c)
{
    switch (c) {
    case 'E':
        return KEY_ENTER;
    case 'U':
        return KEY_UP;
    case 'D':
        return KEY_DOWN;
    case 'M':
        return KEY_MENU;
    case 'X':
        return KEY_ESC;
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
        return ButtonCode(KEY_1 << (c - '1'));
    default:
        return KEY_NONE;
    }
}

// The key a script character presses, H too, and how long it holds it (ms).
inline ButtonCode scriptPress(char c)
{
    return c == 'H' ? KEY_ENTER : scriptKey(c);
}
inline uint32_t scriptHold(char c)
{
    return c == 'H' ? 1500 : 40;
}

inline uint32_t schedule(formharness::Harness& h, const char* keys, uint32_t start = 100)
{
    uint32_t t = start;
    for (const char* p = keys; *p; ++p) {
        const uint32_t code = scriptPress(*p);
        const uint32_t hold = scriptHold(*p);
        if (code == KEY_NONE)
            continue;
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

// Plays `keys` on `form` and calls `probe` 100 ms after the last key, while the screens are open;
// then plays `closing` (if any) from 200 ms after the last key, and runs until the script settles.
inline void playAndProbe(formharness::Harness& h, Form* form, const char* keys,
                         const std::function<void()>& probe, const char* closing = nullptr)
{
    const uint32_t end = schedule(h, keys);
    h.onPause = [&] {
        if (h.now() == end + 100)
            probe();
    };
    h.run(form, ticksFor(closing ? schedule(h, closing, end + 200) : end + 200));
    h.onPause = nullptr;  // it holds this call's locals
}
