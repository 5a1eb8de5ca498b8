/*
 * Builds a selection box over at most MAX_OPTIONS texts, adds the stored number as one more option
 * when the index lies outside them, and turns the box's selection back into an index or that
 * number.
 */
#include "forms/keptchoice.h"

#include "gui/selectbox.h"
#include "runtime/stringcpp.h"

#include <cstring>

Selectbox* KeptChoice::make(const char* const* texts, int n, int32_t index, int32_t stored, Font_Enum font,
                            bool rightAlign)
{
    count = int16_t(n < 0 ? 0 : n > MAX_OPTIONS ? MAX_OPTIONS : n);
    for (int i = 0; i < count; i++)
        options[i] = texts[i];
    // With 3 options and a stored 7, the box gets a fourth text "7" at index 3, and value gives 7
    // while it is chosen.
    hasKept = index < 0 || index >= count;
    kept = stored;
    int shown = count;
    if (hasKept) {
        String text;
        text.int2string(int(stored), 0, 0, 0, false);
        std::strncpy(number, text.text, sizeof number - 1);
        options[shown++] = number;
    }
    auto* box = new Selectbox(options, shown, font, rightAlign);
    box->setIndex(hasKept ? count : int(index));
    return box;
}

bool KeptChoice::isKeptChosen(const Selectbox& box) const
{
    return hasKept && (box.index < 0 || box.index >= count);
}

int32_t KeptChoice::value(const Selectbox& box) const
{
    if (box.index >= 0 && box.index < count)
        return box.index;
    return hasKept ? kept : 0;
}
