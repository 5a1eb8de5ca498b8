#pragma once

// The device-command field: shows the command assigned to a device command slot with its value
// in a gauge, and opens the device-command list on Enter. The owning screen sets `label` and
// `value`; the field snaps the value to the ends when it draws. A field without a description's
// command (the overview's own rows) only shows.

#include "gui/bformcomponent.h"
#include "gui/font.h"

#include <cstdint>

struct Command;

class InputDevicebox : public FormComponent {
public:
    static constexpr int LABEL_SIZE = 10;

    Command* command;  // not owned
    Font_Enum font;
    char label[LABEL_SIZE];  // NUL-terminated; empty = nothing assigned
    int16_t value;           // -4000..4000

    InputDevicebox(Command* command, Font_Enum font);
    ~InputDevicebox() override;

    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    bool buttonClicked(ButtonCode code, int repeat) override;
};
