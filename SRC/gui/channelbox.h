#pragma once

// A channel number with a label at the right and an underline: "5)" or, in a field of 80 pixels
// or more, "Ch.5"; "N/A" for no channel and "..." while it is not yet known.

#include "gui/bformcomponent.h"
#include "gui/font.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class Channelbox : public FormComponent {
public:
    static constexpr int16_t WIDTH_FOR_PREFIX = 80;  // fixed width from which "Ch." is written

    int8_t channel;  // 0 none, negative not yet known
    String label;
    Font_Enum font;

    Channelbox(signed char channel, Font_Enum font);
    ~Channelbox() override;

    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

    String text() const;
};
