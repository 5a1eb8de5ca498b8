/*
 * Holds a date and keeps it valid by sending the constructor's values and each step through
 * setValue. Enter moves the edited position from year to month to day and then ends editing, and
 * Esc walks back. The date is drawn day first, although editing begins at the year.
 */
#include "gui/datebox.h"

#include "gui/display.h"
#include "runtime/stringcpp.h"

#include <algorithm>

namespace {

constexpr int WIDTH_SPARE = 8;

String dateText(uint16_t year, uint8_t month, uint8_t day)
{
    String text;
    text.int2string(year, 0, 4, '.', true);
    text.append('/');
    text.int2string(month, 0, 2, '.', true);
    text.append('/');
    text.int2string(day, 0, 2, '.', true);
    return text;
}

}  // namespace

Datebox::Datebox(unsigned short year_, unsigned char month_, unsigned char day_, Font_Enum font_)
    : FieldBox(font_), year(MIN_YEAR), month(1), day(1)
{
    setValue(year_, month_, day_);
}

Datebox::~Datebox() = default;

int Datebox::daysInMonth(int y, int m)
{
    static const uint8_t DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m == 2 && leap)
        return 29;
    // The clamp keeps the index inside the table for a month outside 1..12.
    return DAYS[std::clamp(m, 1, 12) - 1];
}

void Datebox::setValue(unsigned short y, unsigned char m, unsigned char d)
{
    // The day comes last because its limit depends on the clamped year and month: stepping the
    // month from 31 March gives 30 April, and stepping back gives 30 March.
    year = uint16_t(std::clamp<int>(y, MIN_YEAR, MAX_YEAR));
    month = uint8_t(std::clamp<int>(m, 1, 12));  // month 0 becomes January, so 31 days
    day = uint8_t(std::clamp<int>(d, 1, daysInMonth(year, month)));
}

void Datebox::getValue(unsigned short* y, unsigned char* m, unsigned char* d) const
{
    if (y)
        *y = year;
    if (m)
        *m = month;
    if (d)
        *d = day;
}

int16_t Datebox::componentWidth() const
{
    // The text is measured year first but printed day first; the characters are the same.
    return int16_t(Font::getTextWidth(font, dateText(year, month, day).text) + 2 * padding + WIDTH_SPARE);
}

void Datebox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    FieldPrinter printer(adapter, font, padding, selected, isEditing());
    String text;
    text.int2string(day, 0, 2, '.', true);
    printer.field(text.text, position == POS_DAY);
    printer.separator("/");
    text.clear();
    text.int2string(month, 0, 2, '.', true);
    printer.field(text.text, position == POS_MONTH);
    printer.separator("/");
    text.clear();
    text.int2string(year, 0, 4, '.', true);
    printer.field(text.text, position == POS_YEAR);
}

void Datebox::step(int delta)
{
    // The field steps in its stored width (month 1 down gives 0, which clamps back to 1), then
    // the whole date is clamped: no field wraps.
    uint16_t y = year;
    uint8_t m = month;
    uint8_t d = day;
    if (position == POS_YEAR)
        y = uint16_t(y + delta);
    else if (position == POS_MONTH)
        m = uint8_t(m + delta);
    else
        d = uint8_t(d + delta);
    setValue(y, m, d);
    notifyChange();
}

void Datebox::enter()
{
    // The day is the last position, so it is tested before the general editing case, which would
    // step past it.
    if (position == POS_DAY)
        endEditingByEnter();
    else if (isEditing())
        ++position;
    else
        beginEditing(POS_YEAR);
}

void Datebox::escape()
{
    // On the year there is no earlier field, so Esc ends editing.
    if (position > POS_YEAR)
        --position;
    else
        endEditing();
}
