#pragma once

// The time field: a clock time (hours 0..23) or a signed duration (hours 0..99), edited in place
// field by field. Enter walks forward (sign, hours, minutes, seconds) and ends after the seconds,
// Esc walks back and ends before the first field, the rotary keys change the field at once.
// Values are clamped, never wrapped, and every step calls the change callback, even at a limit.

#include "gui/fieldbox.h"

#include <cstdint>

class String;

class Timebox : public FieldBox {
public:
    enum Position : uint8_t { POS_SIGN = 0, POS_HOURS = 1, POS_MINUTES = 2, POS_SECONDS = 3 };
    static constexpr uint8_t FLAG_HOURS = 0x01;  // hours shown and editable

    uint8_t hours;
    uint8_t minutes;
    uint8_t seconds;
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

    void printComponent(DisplayAdapter* adapter, bool selected) override;

private:
    bool hoursShown() const { return (flags & FLAG_HOURS) != 0; }
    int maxHours() const { return duration ? 99 : 23; }
    void store(bool negative, int h, int m, int s);
    void enter() override;
    void escape() override;
    void step(int delta) override;
};
