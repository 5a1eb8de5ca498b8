#pragma once

// The text field: shows a text right-aligned with an edit mark and opens the text entry form of
// the active language on Enter, which edits the text in place.

#include "gui/bformcomponent.h"
#include "gui/font.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class Textbox : public FormComponent {
public:
    Font_Enum font;
    String text;
    int16_t maxLength;   // characters, or bytes with countBytes
    uint8_t countBytes;  // the entry form measures lengths in bytes

    Textbox(const String& text, short maxLength, Font_Enum font, bool countBytes);
    ~Textbox() override;

    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    void describeShown(ShownState& state) override;
    bool buttonClicked(ButtonCode code, int repeat) override;
};
