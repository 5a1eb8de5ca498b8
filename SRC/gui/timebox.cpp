/*
 * Keeps a time as separate hours, minutes, seconds and sign, and edits one of them at a time. Both
 * setters and each editing step end in store, which holds the fields within their limits. The
 * position inherited from the base class tells which field enter, escape and step act on.
 */
#include "gui/timebox.h"

#include "gui/display.h"
#include "runtime/stringcpp.h"

#include <algorithm>

Timebox::Timebox(bool duration_, bool negative_, char h, char m, char s, Font_Enum font_)
    : FieldBox(font_), hours(0), minutes(0), seconds(0), duration(duration_ ? 1 : 0), negative(0),
      flags(FLAG_HOURS)
{
    setValue(negative_, h, m, s);
}

Timebox::Timebox(bool duration_, int ms, Font_Enum font_)
    : FieldBox(font_), hours(0), minutes(0), seconds(0), duration(duration_ ? 1 : 0), negative(0),
      flags(FLAG_HOURS)
{
    setValue(ms);
}

Timebox::~Timebox() = default;

void Timebox::store(bool neg, int h, int m, int s)
{
    // A clock drops the sign. A duration keeps it even at zero, so minus can be set before the
    // digits, while getValue still returns 0.
    negative = duration && neg ? 1 : 0;
    hours = uint8_t(std::clamp(h, 0, maxHours()));
    minutes = uint8_t(std::clamp(m, 0, 59));
    seconds = uint8_t(std::clamp(s, 0, 59));
}

void Timebox::setValue(bool neg, char h, char m, char s)
{
    // Plain char may be unsigned; the cast keeps a -1 negative, so it is clamped to 0 and not read
    // as 255.
    store(neg, static_cast<signed char>(h), static_cast<signed char>(m), static_cast<signed char>(s));
}

void Timebox::setValue(int ms)
{
    if (ms < 0 && !duration) {
        store(false, 0, 0, 0);  // a clock has no time before midnight
        return;
    }
    // In 64 bits: -INT_MIN does not fit an int.
    const int64_t magnitude = ms < 0 ? -int64_t(ms) : int64_t(ms);
    // For example, 3725500 ms gives 1:02:05, and the remaining 500 ms are dropped. Hours above 99
    // are cut, but minutes and seconds are kept.
    store(ms < 0, int(std::min<int64_t>(magnitude / 3600000, 99)), int(magnitude / 60000 % 60),
          int(magnitude / 1000 % 60));
}

int Timebox::getValue() const
{
    const int value = seconds * 1000 + minutes * 60000 + hours * 3600000;
    return negative ? -value : value;
}

void Timebox::getValue(bool* neg, char* h, char* m, char* s) const
{
    if (neg)
        *neg = negative != 0;
    if (h)
        *h = char(hours);
    if (m)
        *m = char(minutes);
    if (s)
        *s = char(seconds);
}

void Timebox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    FieldPrinter printer(adapter, font, padding, selected, isEditing());
    // Listed from the seconds upwards, the reverse of the editing order, with the sign printed
    // last.
    const uint8_t values[3] = {seconds, minutes, hours};
    const uint8_t positions[3] = {POS_SECONDS, POS_MINUTES, POS_HOURS};
    const int fields = hoursShown() ? 3 : 2;
    for (int i = 0; i < fields; ++i) {
        if (i > 0)
            printer.separator(":");
        String text;
        text.int2string(values[i], 0, 2, '.', true);
        printer.field(text.text, position == positions[i]);
    }
    if (duration)
        printer.field(negative ? "-" : "+", position == POS_SIGN);
}

void Timebox::enter()
{
    if (position == POS_SECONDS) {
        endEditingByEnter();
    } else if (isEditing()) {
        ++position;
        if (position == POS_HOURS && !hoursShown())
            position = POS_MINUTES;
    } else {
        beginEditing(duration ? POS_SIGN : (hoursShown() ? POS_HOURS : POS_MINUTES));
    }
}

void Timebox::escape()
{
    // With hours hidden, a duration goes from minutes to its sign, and a clock ends editing.
    if (position == POS_MINUTES && !hoursShown())
        position = POS_HOURS;  // skipped like the hidden field itself
    // A clock time ends before its hours, a duration before its sign.
    if (position == POS_SIGN || (position == POS_HOURS && !duration)) {
        endEditing();
        return;
    }
    --position;
}

void Timebox::step(int delta)
{
    // Worked out in int, so 0 minus 1 is clamped to 0 where a uint8_t would wrap to 255. Nothing
    // carries over: minute 59 plus 1 stays 59 and leaves the hours alone.
    int h = hours;
    int m = minutes;
    int s = seconds;
    bool neg = negative != 0;
    switch (position) {
    case POS_SIGN:
        neg = !neg;
        break;
    case POS_HOURS:
        h += delta;
        break;
    case POS_MINUTES:
        m += delta;
        break;
    default:
        s += delta;
        break;
    }
    store(neg, h, m, s);
    notifyChange();
}
