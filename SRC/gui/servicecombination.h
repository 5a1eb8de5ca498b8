#pragma once

// The hidden service combination of the settings screens: soft keys held together (F1 and F2
// unless the screen names others). Every key event the form manager hands over while all of them
// are down counts, auto-repeats too; the screen
// acts once, when the count reaches exactly COUNT (about 1.7 s of holding), and any other key
// event starts the count again. So a held combination acts once per hold, and releasing and
// holding it again acts again.

#include "gui/bformcomponent.h"
#include "platform/firmware_clock.h"

#include <cstdint>

class ServiceCombination {
public:
    static constexpr uint32_t KEYS = KEY_1 | KEY_2;
    static constexpr uint32_t COUNT = 10;

    explicit ServiceCombination(uint32_t held = KEYS) : keys(held) {}

    enum Step : uint8_t {
        NOT_HELD,  // another key event: the count is back at 0, handle the key as usual
        COUNTING,  // the combination is held: the key is used up
        REACHED,   // the count has just reached COUNT: act now (the key is used up)
    };

    // Counts one key event against the keys held now.
    Step step()
    {
        if ((txReadButtons() & keys) != keys) {
            count = 0;
            return NOT_HELD;
        }
        if (count < COUNT + 1)
            ++count;
        return count == COUNT ? REACHED : COUNTING;
    }

    uint32_t keys;  // all of them held make the combination
    uint32_t count = 0;
};
