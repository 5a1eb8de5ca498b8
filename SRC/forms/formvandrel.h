#pragma once

// "Vandrel": the hand-held terminal device on the transmitter's screen. It shows the two text lines
// of the selected radio module and, every tick, publishes its four arrow keys and the module in
// VDButtons, which the radio side sends on. F5 steps through the modules the model uses (or closes
// with one module); closing sends released keys for a few ticks first so the device sees them.

#include "gui/form.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class FormVandrel : public Form {
public:
    static constexpr uint8_t HELP_PAGE = 41;
    static constexpr int16_t TICK_MS = 20;
    static constexpr int CELLS = 16;       // characters a line shows
    static constexpr int CELL_WIDTH = 26;  // px per character
    static constexpr int LINE_HEIGHT = 44;
    static constexpr int16_t CLOSING_TICKS = 11;
    // `state` bits 1-2.
    enum : uint8_t { MODULE_1 = 0, MODULE_2 = 1, MODULE_900 = 2, MODULE_SHIFT = 1, MODULE_MASK = 0x06 };

    uint8_t state = 1;       // bit 0 the form is open, bits 1-2 the module
    String keyLabel;         // the text of F5
    int16_t closeCount = 0;  // 0 while open, then the closing ticks
    String work;

    FormVandrel();
    ~FormVandrel() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TICK_MS; }
    void printForm(DisplayAdapter* adapter) override;

    // The key byte for `state` with the held soft keys F1..F4 (key bits of one buttonStates load):
    // the four arrow keys are active low in the high nibble.
    static uint8_t keyByte(uint8_t state, uint32_t held);
    // The module F5 selects after `module` with the model's second module and 900 MHz link.
    static uint8_t nextModule(uint8_t module, bool second, bool link900);
    // Draws up to CELLS characters of a terminal line (device character set) from `x0`, each glyph
    // centred in its cell, with the line box's top at `top` (viewport coordinates).
    static void printLine(DisplayAdapter* adapter, String& work, const char* line, int x0, int top);

    static Form* instance(void*) { return new FormVandrel(); }

private:
    bool cycles() const;  // the model uses a second module or the 900 MHz link
    void setKeyLabel();
};
