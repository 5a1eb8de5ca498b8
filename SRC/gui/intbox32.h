#pragma once

// The number field of every numeric setting: a value with limits, a step, decimals, a minimum
// digit count and an optional unit, shown as right-aligned text with a list arrow, as a bar, or
// both. Edited in place: Enter starts, the rotary keys step (Menu multiplies the step), Esc
// restores, a short Enter commits on its release and a held Enter returns to the default.

#include "gui/bformcomponent.h"
#include "gui/font.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class Intbox32 : public FormComponent {
public:
    // flags
    static constexpr uint16_t FLAG_PENDING_RELEASE = 0x0001;  // Enter pressed while editing
    static constexpr uint16_t FLAG_NO_ARROW = 0x0002;
    static constexpr uint16_t FLAG_BAR = 0x0004;
    static constexpr uint16_t FLAG_TEXT = 0x0008;
    static constexpr uint16_t FLAG_BAR_CENTRED = 0x0010;  // negative left, positive right
    static constexpr uint16_t FLAG_HIDE_BAR_UNFOCUSABLE = 0x0020;
    static constexpr uint16_t FLAG_UNCLAMPED_REFERENCE = 0x0040;
    static constexpr int DECIMALS_SHIFT = 7;  // bits 7-10: decimals
    static constexpr uint16_t DECIMALS_MASK = 0x0780;
    static constexpr uint16_t FLAG_OWNS_SUFFIX = 0x0800;
    static constexpr uint16_t FLAG_ZERO_IS_OFF = 0x1000;

    static constexpr int ARROW_SPACE = 5;  // between the text and the list arrow

    int32_t value;
    int32_t reference;  // the value before the current edit, restored by Esc
    int32_t min;
    int32_t max;
    int32_t step;
    int32_t defaultValue;  // restored by a held Enter
    uint8_t minWidth;      // characters of the number, space-padded
    Font_Enum font;
    uint16_t flags;
    uint8_t multiplier;  // 0..3: the step is multiplied by 10 to this power
    String* suffix;      // drawn after the number; owned with FLAG_OWNS_SUFFIX

    Intbox32(int min, int max, int value, int step, unsigned char minWidth, String* suffix, Font_Enum font);
    ~Intbox32() override;

    int16_t componentWidth() const override;
    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    void describeShown(ShownState& state) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

    // Clamped to max, then to min (min wins); with setReference the reference follows (unclamped
    // with FLAG_UNCLAMPED_REFERENCE). A change calls the change callback.
    void setValue(int v, bool setReference);

    // The shown text; textWidth is its width, reservedWidth the width the field keeps whatever
    // the value (minimum width, suffix, "Off").
    String getTextFormatted(int& textWidth, int& reservedWidth) const;

    // Keeps s as the suffix, not owned.
    void setToAppend(String* s);
    // Keeps an owned copy of s (null: no suffix).
    void setToAppend(const char* s);

    uint8_t decimals() const { return uint8_t((flags & DECIMALS_MASK) >> DECIMALS_SHIFT); }
    void setDecimals(uint8_t n)
    {
        flags = uint16_t((flags & ~DECIMALS_MASK) | ((n << DECIMALS_SHIFT) & DECIMALS_MASK));
    }

private:
    int arrowWidth() const;  // room of the list arrow; 0 when not shown
    int32_t scaledStep() const;
    void releaseSuffix();
    void printBar(DisplayAdapter* adapter, int barWidth, bool selected);
};
