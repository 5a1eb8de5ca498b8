#pragma once

// Static text (Label), text with computed value fields (LabelFormatted) and the empty filler
// (Spacer).

#include "gui/bformcomponent.h"
#include "gui/font.h"
#include "runtime/expr.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class Label : public FormComponent {
public:
    enum Alignment : int32_t {
        ALIGN_CENTRE = 0,
        ALIGN_LEFT = 1,   // after the padding
        ALIGN_RIGHT = 2,  // before the padding
    };
    // Frames a long text stands still before it scrolls, and the extra frames at its end.
    static constexpr int SCROLL_DELAY = 25;
    static constexpr int SCROLL_HOLD = 49;

    String text;  // owners may read and replace it
    Font_Enum font;
    int32_t alignment;
    int16_t scrollCounter;  // frames counted while the parent row holds the focus
    int16_t shownWidth;     // the place the last print had
    uint32_t printedFrame;  // FormComponent::framesDrawn at the last print

    Label(const char* text, bool rightAlign, short padding, Font_Enum font);
    ~Label() override;

    int16_t componentWidth() const override;
    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    // Unknown while the text scrolls; a text that fits still counts its frames on.
    void describeShown(ShownState& state) override;
    void printLeftOut() override;
    bool buttonClicked(ButtonCode code, int repeat) override;

private:
    // Counts a frame of the scrolling as a print does; returns how far the text has moved left.
    int countScrollFrame(int width);
};

class LabelFormatted : public FormComponent {
public:
    static constexpr uint8_t FLAG_RIGHT = 0x01;
    static constexpr uint8_t FLAG_CENTRE = 0x02;

    String format;                      // text with value fields, each an expression between '{' and '}'
    Expr::Resolver expressionCallback;  // handed to Expr; null = none
    void* expressionContext;
    Font_Enum font;
    uint8_t flags;

    LabelFormatted(const String& format, bool rightAlign, short padding, Font_Enum font);
    ~LabelFormatted() override;

    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

    // The format with every field replaced by its value: "{expr}" then an optional digit count
    // (the last digit counts): decimals, or with a following 'x' hex digits.
    String expand() const;
};

class Spacer : public FormComponent {
public:
    Spacer(short width, short height);
    ~Spacer() override;

    int16_t componentWidth() const override;
    int16_t componentHeight() const override;
    void describeShown(ShownState& state) override;
};
