#pragma once

// The time field: a clock time (hours 0..23) or a signed duration (hours 0..99), edited in place
// field by field. Enter walks forward (sign, hours, minutes, seconds) and ends after the seconds,
// Esc walks back and ends before the first field, the rotary keys change the field at once.
// Values are clamped, never wrapped, and every step calls the change callback, even at a limit.

#include "gui/bformcomponent.h"
#include "gui/font.h"

#include <cstdint>

class String;

// Draws the sub-fields of a time or date field from the right edge leftwards: each with its
// highlight while edited, and the separators between them. Shared by Timebox and Datebox.
class FieldPrinter {
public:
    FieldPrinter(DisplayAdapter* adapter, Font_Enum font, int padding, bool selected, bool editing);
    // A field's text; highlighted when `edited`.
    void field(const char* text, bool edited);
    void separator(const char* text);

private:
    DisplayAdapter* adapter;
    Font_Enum font;
    int x;
    int height;
    uint32_t colour;
    bool editing;
};

class Timebox : public FormComponent {
public:
    enum Position : uint8_t { POS_SIGN = 0, POS_HOURS = 1, POS_MINUTES = 2, POS_SECONDS = 3 };
    static constexpr uint8_t FLAG_HOURS = 0x01;  // hours shown and editable

    uint8_t hours;
    uint8_t minutes;
    uint8_t seconds;
    Font_Enum font;
    uint8_t position;
    uint8_t duration;
    uint8_t negative;
    uint8_t flags;

    Timebox(bool duration, bool negative, char hours, char minutes, char seconds, Font_Enum font);
    Timebox(bool duration, int ms, Font_Enum font);
    ~Timebox() override;

    void setValue(bool negative, char h, char m, char s);
    void setValue(int ms);
    int getValue() const;
    void getValue(bool* negative, char* h, char* m, char* s) const;

    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

private:
    bool hoursShown() const { return (flags & FLAG_HOURS) != 0; }
    int maxHours() const { return duration ? 99 : 23; }
    void store(bool negative, int h, int m, int s);
    void enter();
    void escape();
    void step(int delta);
};
