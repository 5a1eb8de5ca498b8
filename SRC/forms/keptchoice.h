#pragma once

// A choice over a fixed list of option texts whose stored value may lie outside the list (a model
// file written by a later version, or edited by hand). Such a value is offered as its number after
// the defined options, so the screen shows it and writing the other fields keeps it; no stored value
// ever indexes the option texts unchecked.

#include "gui/font.h"

#include <cstdint>

class Selectbox;

class KeptChoice {
public:
    static constexpr int MAX_OPTIONS = 16;

    // A right- or left-aligned choice over `count` texts (at most MAX_OPTIONS, kept as pointers: they
    // must outlive the box) set to `value`. The KeptChoice must outlive the box too: the box reads
    // the option list from it.
    Selectbox* make(const char* const* texts, int count, int32_t value, Font_Enum font, bool rightAlign)
    {
        return make(texts, count, value, value, font, rightAlign);
    }
    // The same where the option chosen is found from the stored value by the screen: `index` outside
    // the options keeps `stored` and shows it as its number.
    Selectbox* make(const char* const* texts, int count, int32_t index, int32_t stored, Font_Enum font,
                    bool rightAlign);
    // The option index the box's selection stands for among the defined options, or the kept
    // stored value while its number is chosen (see isKeptChosen).
    int32_t value(const Selectbox& box) const;
    // The box shows the kept number.
    bool isKeptChosen(const Selectbox& box) const;

private:
    const char* options[MAX_OPTIONS + 1] = {};
    char number[12] = {};
    int16_t count = 0;
    int32_t kept = 0;
    bool hasKept = false;
};
