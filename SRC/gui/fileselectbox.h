#pragma once

// The file field: one of a list of file names, chosen through the file picker FormFilebox. The
// shown name leaves out every non-ASCII byte (the fonts of small fields have no accents); the
// value stays the full name.

#include "gui/bformcomponent.h"
#include "gui/font.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class FileSelectbox : public FormComponent {
public:
    const char** names;  // not owned
    int16_t count;
    int16_t index;  // -1 = none
    Font_Enum font;
    String shownName;

    FileSelectbox(const char** names, int count, Font_Enum font);
    ~FileSelectbox() override;

    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

    // Ignored for i >= count; a negative i selects none and keeps the shown name.
    void setIndex(int i);
    // The selected name; "" when none is selected or the name is no plain file name (a path or
    // "."/".."), so a caller never builds a path outside its folder from it.
    const char* selectedValue() const;
    // Name i; null outside 0..count-1.
    const char* name(int i) const;
    static bool isPlainFileName(const char* name);
};
