#pragma once

// The date field: year 2000..2100, month and day, edited in place field by field (Enter forward,
// Esc back, the rotary keys change the field at once). Every change is clamped into a real date
// of the Gregorian calendar and calls the change callback.

#include "gui/fieldbox.h"

#include <cstdint>

class Datebox : public FieldBox {
public:
    enum Position : uint8_t { POS_YEAR = 0, POS_MONTH = 1, POS_DAY = 2 };
    static constexpr uint16_t MIN_YEAR = 2000;
    static constexpr uint16_t MAX_YEAR = 2100;

    uint16_t year;
    uint8_t month;
    uint8_t day;

    Datebox(unsigned short year, unsigned char month, unsigned char day, Font_Enum font);
    ~Datebox() override;

    void setValue(unsigned short year, unsigned char month, unsigned char day);
    void getValue(unsigned short* year, unsigned char* month, unsigned char* day) const;
    static int daysInMonth(int year, int month);

    int16_t componentWidth() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;

private:
    void enter() override;
    void escape() override;
    void step(int delta) override;
};
