// The main screen's tile painters. Each draws one tile's content into the tile's viewport, over
// the background the page has drawn, in local coordinates. Every position derives from the
// viewport's size (W x H) and the UI fonts' metrics; the value tiles draw from the copies the page
// took, the link tiles from the radio snapshot and the battery figures of the last refresh.

#include "forms/formmainpage.h"
#include "forms/formvandrel.h"

#include "gui/font.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "model/sensors.h"
#include "platform/firmware_clock.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/system.h"
#include "runtime/telemetry_units.h"
#include "telemetry/devicestruct.h"
#include "telemetry/vkmparam.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int INSET = 5;  // text from the tile's edges
constexpr int HEADING_FONT = 0;
constexpr uint8_t RUN_STATE_NORMAL = 4;
constexpr uint8_t DATA_TYPE_TIME = 5;  // a time or, with decimals, a date
constexpr uint8_t DATA_TYPE_GPS = 9;
constexpr uint8_t TELEMETRY_HAD_VALUE = 0x02;
constexpr uint8_t TELEMETRY_UTF8 = 0x20;
constexpr uint8_t VKM_NO_VALUE = 0xFF;
// The two bytes are the UTF-8 form of the degree sign, so comparing with it works only on text
// already in UTF-8.
const char DEGREE[] = "\xC2\xB0";

// The terminal box: 16 cells of 26 px on two lines of 44 px, framed 10 px around.
constexpr int BOX_CELLS = FormVandrel::CELLS;
// Both box sizes come from FormVandrel because its printLine draws the characters; a width set
// here on its own would let the frame and the text drift apart.
constexpr int BOX_CELL = FormVandrel::CELL_WIDTH;
constexpr int BOX_LINE = 44;
constexpr int BOX_FRAME = 10;
// The memory tile's small lines.
constexpr int MEMORY_X = 8;
constexpr int MEMORY_TITLE_Y = 8;
constexpr int MEMORY_FIRST_Y = 27;
constexpr int MEMORY_SECOND_Y = 41;
// The battery tile's columns: the numbers end at the first x, the units start at the second.
constexpr int BATTERY_SINGLE_VOLTS_X = 75;
constexpr int BATTERY_SINGLE_CURRENT_X = 180;
constexpr int BATTERY_DOUBLE_NUMBER_X = 160;
constexpr int BATTERY_DOUBLE_UNIT_X = 165;
// The rows follow the order of the figures array in printTxVoltage; the single layout puts both of
// its figures on the first row.
constexpr int BATTERY_ROWS_Y[3] = {40, 85, 130};
// The trims tile's scales.
constexpr int TRIM_TICK = 11;
constexpr int TRIM_MARK_LONG = 9;
constexpr int TRIM_MARK_SHORT = 3;
// The order in which printTrim reads the trims. Results are stored under the trim's own index, so
// the drawing does not depend on this order.
constexpr int TRIM_ORDER[4] = {2, 3, 1, 0};

Font_Enum ui(int index)
{
    return Font::getFont(uint8_t(index));
}
int asc(int f)
{
    return Font::getFontAscend(ui(f));
}
int height(int f)
{
    return Font::getFontHeight(ui(f));
}
int width(int f, const char* s)
{
    return Font::getTextWidth(ui(f), s);
}

// Here y is the top of the text line, not its baseline. Callers put two fonts on one baseline by
// adding the difference of their ascents to the smaller font's y. The viewport's origin is added
// here because string() gets absolute positions, so callers must not add it themselves.
void drawText(DisplayAdapter* a, int x, int y, const char* s, int f)
{
    const DisplayAdapter::PositionOffset o = a->origin();
    a->string(o.x + x, o.y + y, s, ui(f));
}

// Right-aligned: the text ends at x.
void drawRight(DisplayAdapter* a, int x, int y, const char* s, int f)
{
    drawText(a, x - width(f, s), y, s, f);
}

void drawCentred(DisplayAdapter* a, int cx, int y, const char* s, int f)
{
    drawText(a, cx - width(f, s) / 2, y, s, f);
}

// Takes local coordinates like drawText and adds the origin itself. The width and height go
// through unchecked, so printTrim tests a scale length that can drop below 1 before it calls.
void fill(DisplayAdapter* a, int x, int y, int w, int h)
{
    const DisplayAdapter::PositionOffset o = a->origin();
    a->filledRectangle(o.x + x, o.y + y, w, h);
}

void drawHeading(DisplayAdapter* a, const char* s)
{
    drawText(a, INSET, INSET, s, HEADING_FONT);
}

const char* msg(LocaleMessages id)
{
    return Locale::get(id)->text;
}

// Bit 0 of the clock's seconds: stale values and the charging mark blink with it.
bool oddSecond()
{
    return (Config::getTimestamp() & 1) != 0;
}

// A unit as shown: a degree sign alone goes in brackets.
void bracketDegree(String& unit)
{
    // The whole string has to match: a lone degree sign becomes "[°]", while a unit such as "°C"
    // stays as it is.
    if (std::strcmp(unit.text, DEGREE) != 0)
        return;
    unit.assign("[");
    unit.append(DEGREE);
    unit.append("]");
}

// A stored unit of up to 5 bytes, terminated or not.
void loadUnit(String& out, const char (&unit)[5], bool utf8)
{
    // One byte more than the stored field and zeroed, so a unit that fills all 5 bytes still ends
    // in a terminator after the copy.
    char buffer[sizeof unit + 1] = {};
    std::memcpy(buffer, unit, sizeof unit);
    if (utf8)
        out.assign(buffer);
    else
        loadStringFromVandrel(out, buffer);
    // This has to follow the conversion above, since bracketDegree compares with UTF-8 bytes.
    bracketDegree(out);
}

void appendTwoDigits(String& s, int v)
{
    s.int2string(v, 0, 2, '.', true);
}

// The figures of a tile that shows one number with its unit.
struct NumberTile {
    bool hasValue;  // false: "-" without a unit instead of the value
    int32_t value;
    // A borrowed pointer, in practice into the page's unitText. It must not point into the string
    // given to drawNumberTile as `text`, because that one is rewritten before the unit is measured
    // and drawn.
    const char* unit;
    uint8_t decimals;
    int32_t minimum;
    int32_t maximum;
};

// A number's lines in a double tile: the maximum above the minimum, both ending at one x.
void drawExtremes(DisplayAdapter* a, const NumberTile& t)
{
    // Uses the unit and the extremes even when hasValue is false, so a tile showing "-" still
    // lists its minimum and maximum.
    String high;
    high.int2string(t.maximum, t.decimals, 0, '.', false);
    high.append(t.unit);
    String low;
    low.int2string(t.minimum, t.decimals, 0, '.', false);
    low.append(t.unit);
    const int wHigh = width(1, high.text);
    const int wLow = width(1, low.text);
    // The wider line starts at INSET and the other is pushed right to end with it. With widths 40
    // and 30 the common end is 45, so the lines start at 5 and 15.
    const int right = INSET + std::max(wHigh, wLow);
    const int h = a->getHeight();
    drawText(a, right - wHigh, h - INSET - 2 * height(1), high.text, 1);
    drawText(a, right - wLow, h - INSET - height(1), low.text, 1);
}

// The value with its unit, in the single or the double layout; the value is written in `text`.
void drawNumberTile(DisplayAdapter* a, String& text, const NumberTile& t, bool doubleSize)
{
    if (t.hasValue) {
        // int2string adds to what the string holds, which is why each number starts from a cleared
        // string or a deliberate prefix.
        text.assign("");
        text.int2string(t.value, t.decimals, 0, '.', false);
    } else {
        text.assign("-");
    }
    const char* unit = t.hasValue ? t.unit : "";
    const int w = a->getWidth();
    const int h = a->getHeight();
    if (!doubleSize) {
        // The big line ends INSET above the bottom edge. The unit's smaller font is lowered by the
        // ascent difference so that both share a baseline.
        const int top = h - INSET - height(5);
        drawRight(a, w - INSET - width(2, unit), top, text.text, 5);
        drawRight(a, w - INSET, top + asc(5) - asc(2), unit, 2);
        return;
    }
    const int top = asc(0) + INSET;
    const int full = width(4, text.text);
    // More than one decimal is required so that dropping a character never leaves a bare point at
    // the end. The digit is cut, not rounded: "12.345" becomes "12.34". A text with fewer decimals
    // is drawn in full, even if it is too wide.
    if (full >= w - 10 && t.decimals > 1) {
        // One digit less, its left edge where the full text would start.
        String shortened(text.text);
        shortened.deleteChar(shortened.length - 1);
        drawText(a, w - INSET - full, top, shortened.text, 4);
    } else {
        drawRight(a, w - INSET, top, text.text, 4);
    }
    // In the double layout the unit goes under the value instead of beside it, which leaves the
    // full width to the digits.
    drawRight(a, w - INSET, top + asc(4), unit, 2);
    drawExtremes(a, t);
}

// A text in UI font 5, or in `smaller` when it would reach `limit`; right-aligned at W - 5.
void drawBigValue(DisplayAdapter* a, const char* s, bool doubleSize, int limit, int big, int smaller)
{
    // Measured in the big font; a text exactly as wide as the limit already gets the smaller one.
    // Passing INT32_MAX as the limit switches the fallback off.
    const int font = width(big, s) >= limit ? smaller : big;
    // The double layout hangs the text below the heading. The single one places it from the bottom
    // by the height of the font just chosen, so that font has to be settled first.
    const int top = doubleSize ? asc(0) + INSET : a->getHeight() - INSET - height(font);
    drawRight(a, a->getWidth() - INSET, top, s, font);
}

void appendVolts(String& s, int centivolts, uint8_t width)
{
    // The integer is printed with two decimals, so 512 reads "5.12".
    s.int2string(centivolts, 2, width, '.', false);
}

// A link's row: "A1 " level "A2 " level, the levels in UI font 5 and the labels baseline-aligned.
int drawAntennaRow(DisplayAdapter* a, int y, const char* first, const char* second, int level1, int level2,
                   bool link)
{
    String v1;
    String v2;
    // Without a link the two levels are ignored and dashes stand in their place, so callers may
    // pass whatever the snapshot holds.
    if (link) {
        v1.int2string(level1, 0, 0, '.', false);
        v2.int2string(level2, 0, 0, '.', false);
    } else {
        v1.assign("-");
        v2.assign("-");
    }
    const int labelTop = y + asc(5) - asc(1);
    const int w1 = width(1, first);
    drawText(a, INSET, labelTop, first, 1);
    drawText(a, INSET + w1, y, v1.text, 5);
    // INSET is not added here, so the gap after the first level is 15 - INSET = 10 px. With a
    // label 20 px wide and a level 30 px wide, the level ends at 55 and the second label starts at
    // 65. The second pair therefore moves when the first level changes its width.
    const int x2 = w1 + width(5, v1.text) + 15;
    drawText(a, x2, labelTop, second, 1);
    drawText(a, x2 + width(1, second), y, v2.text, 5);
    return y;
}

void drawLinkQuality(DisplayAdapter* a, int y, int percent)
{
    const char* sign = msg(MSG_PERCENT);
    // One x serves both parts: the number ends where the percent sign starts, so the sign keeps
    // its place whatever the number's width.
    const int x = a->getWidth() - INSET - width(2, sign);
    String q;
    q.int2string(percent, 0, 3, '.', false);
    drawRight(a, x, y, q.text, 5);
    drawText(a, x, y + asc(5) - asc(2), sign, 2);
}

// The offset counts bytes, and the byte after it is read too. Copying avoids an unaligned 16-bit
// access into the byte buffer; the value is taken in the processor's own byte order.
int16_t snapshotVoltage(int offset)
{
    int16_t v = 0;
    std::memcpy(&v, txTelemetryBuffered + offset, sizeof v);
    return v;
}

// "Antenna" and the band as the heading; the top of the levels' row.
int antennaHeading(DisplayAdapter* a, String& text, const char* band, bool doubleSize)
{
    // The antenna painters set no colour themselves, so their rows and footers rely on this one
    // and the heading has to be drawn first.
    Form::setColor(a, COLOR_TEXT);
    text.assign(msg(MSG_ANTENNA));
    text.append(band);
    drawHeading(a, text.text);
    return doubleSize ? asc(0) + INSET : a->getHeight() - INSET - height(5);
}

// The trims tile's geometry.
struct TrimScales {
    int e;   // marker range
    int l;   // scale length
    int cl;  // centres of the lying scales
    int cr;
    int cy;  // centre of the upright scales
};

// For example, W = 300, H = 200 and a heading ascent of 20 give m = min(145, 170) = 145, e = 130,
// l = 129, cl = 14 + 64 = 78, cr = 222 and cy = 110. The left scale then covers x 14 to 142 and
// the right one 158 to 286.
TrimScales trimScales(int w, int h)
{
    const int m = std::min((w - 10) / 2, h - asc(0) - 10);
    TrimScales s;
    // Nine tenths of the room, brought to an even number so that l = e - 1 is odd and the centre
    // line has equally many pixels on both sides. In a very small tile m is zero or negative and l
    // falls below 1, which is why printTrim tests l before drawing a scale.
    s.e = ((m * 9) / 10 + 1) & ~1;
    s.l = s.e - 1;
    // The width left over by the two scales is split into three gaps: at the left, between the
    // scales and at the right.
    s.cl = (w - 2 * s.l) / 3 + s.l / 2;
    s.cr = w - s.cl;
    // The middle of the area below the heading, not of the whole tile.
    s.cy = (h - asc(0)) / 2 + asc(0);
    return s;
}

}  // namespace

// ---- value tiles ---------------------------------------------------------------------------

void FormMainPage::printTimer(DisplayAdapter* adapter, const Timer& source, bool doubleSize)
{
    Timer timer = source;
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    setColor(adapter, COLOR_TEXT);
    text.assign(msg(264) /* "T: " */);
    text.append(timer.label.text);
    drawHeading(adapter, text.text);

    const bool running = timerButtonState == 1;
    // A running timer is asked for lap -1; otherwise the lap chosen by the page's lapIndex is
    // read.
    signed char lap = -1;
    if (!running) {
        // The raised index is stored back in the page, so a negative selection stays at the first
        // lap after this call.
        lapIndex = std::max<int8_t>(lapIndex, 0);
        lap = lapIndex;
    }
    // Zeroed first, so fields that getTime does not fill in print as 0.
    RTC_t t{};
    const bool lapRead = timer.getTime(&t, lap);
    if (lapRead)
        pageFlags |= PAGE_LAP_AVAILABLE;

    // The fraction is one digit, cut and not rounded: a reservedWord of 730 gives ".7". It is a
    // string of its own because it is drawn in a smaller font than the main digits.
    unitText.assign(".");
    unitText.int2string(t.reservedWord / 100, 0, 0, '.', false);
    // The minus comes from the timer's own time, so it is left out when a stopped timer shows a
    // lap that was read. If there is no minus, the single layout starts with a blank and the
    // double one with nothing.
    text.assign((!lapRead || running) && timer.time < 0 ? "-" : doubleSize ? "" : " ");
    text.int2string(t.hour, 0, 0, '.', false);
    text.append(":");
    appendTwoDigits(text, t.minute);
    text.append(":");
    appendTwoDigits(text, t.second);

    if (!doubleSize) {
        const int top = h - INSET - height(5);
        drawRight(adapter, w - INSET, top + asc(5) - asc(2), unitText.text, 2);
        drawRight(adapter, w - INSET - width(2, unitText.text), top, text.text, 5);
    } else {
        // This is the baseline of the main digits as well as the top of the fraction below them.
        // Subtracting the ascent of either font puts the digits on the same baseline, so switching
        // to font 5 does not shift them vertically.
        const int base = asc(0) + asc(4) + INSET;
        drawRight(adapter, w - INSET, base, unitText.text, 5);
        if (width(4, text.text) > w - 10)
            drawRight(adapter, w - INSET, base - asc(5), text.text, 5);
        else
            drawRight(adapter, w - INSET, base - asc(4), text.text, 4);
    }

    const int lowerFont = doubleSize ? 5 : 1;
    const int lowerTop = h - INSET - height(lowerFont);
    // A reset timer shows the stop symbol where the lap number would be, so the method ends here.
    // drawBitmap is given local coordinates, unlike the text and rectangle calls, which have the
    // origin added.
    if (timer.isReset()) {
        setColor(adapter, COLOR_FOCUS);
        const Image& stop = Images::StopSmall;
        adapter->drawBitmap(stop.data, INSET, lowerTop, stop.width, stop.height, FONT_STD, stop.bpp);
        return;
    }
    if (timer.getType() != TIMER_LAPS)
        return;
    if (!lapRead)
        text.assign("-");
    else {
        text.assign("");
        // Laps count from 0 inside and from 1 on screen. A running timer shows the lap in
        // progress, so lapCount 2 reads "3"; a stopped one shows the selected lap, so lapIndex 0
        // reads "1".
        text.int2string((running ? timer.lapCount : lapIndex) + 1, 0, 0, '.', false);
    }
    drawText(adapter, INSET, lowerTop, text.text, lowerFont);
}

void FormMainPage::printTelemetry(DisplayAdapter* adapter, const Telemetry& value, const Telemetry& device,
                                  int labelOrder, bool doubleSize)
{
    setColor(adapter, COLOR_TEXT);
    printTelemetryHeading(adapter, value, device, labelOrder);
    // Times and positions leave before the unit conversion because their shownValue holds packed
    // fields, not one number. These two branches also test neither the value's age nor the run
    // state.
    if (value.dataType == DATA_TYPE_TIME)
        return printTimeValue(adapter, value, doubleSize);
    if (value.dataType == DATA_TYPE_GPS)
        return printGpsValue(adapter, value, doubleSize);

    // The conversion works on a copy because the page's value is const. Unit, decimals and
    // extremes are all read from that copy, so it must be converted before loadUnit.
    Telemetry shown = value;
    ConvertTelemValues(&shown);
    loadUnit(unitText, shown.unit, (shown.flags & TELEMETRY_UTF8) != 0);
    // An age of 0xFF marks a stale value. If one was ever received, the tile alternates each
    // second between the value and "-"; if not, the dash stays. In any other run state it shows
    // the dash, however fresh the value is.
    const bool hasValue = model->runState == RUN_STATE_NORMAL
        && (shown.age != 0xFF || (oddSecond() && (shown.flags & TELEMETRY_HAD_VALUE)));
    const NumberTile tile{hasValue,       shown.shownValue, unitText.text,
                          shown.decimals, shown.minValue,   shown.maxValue};
    drawNumberTile(adapter, text, tile, doubleSize);
}

// "<device>[-<order>]: <value>", or, when too wide, one part at a time every two seconds.
void FormMainPage::printTelemetryHeading(DisplayAdapter* adapter, const Telemetry& value,
                                         const Telemetry& device, int labelOrder)
{
    const bool named = device.label[0] != 0;
    String devicePart;
    if (named) {
        appendStringFromVandrel(devicePart, device.label, (device.flags & TELEMETRY_UTF8) != 0);
        // Order 0 means no suffix. A device "Rx" with order 2 and a value "Temp" gives "Rx-2:
        // Temp".
        if (labelOrder != 0) {
            devicePart.append("-");
            devicePart.int2string(labelOrder, 0, 0, '.', false);
        }
    }
    String valuePart;
    appendStringFromVandrel(valuePart, value.label, (value.flags & TELEMETRY_UTF8) != 0);
    text.assign(devicePart);
    if (named)
        text.append(": ");
    text.append(valuePart);
    // Measured in the font it is drawn in: a heading that would be cut shows one part at a time.
    if (width(HEADING_FONT, text.text) >= adapter->getWidth() - 9) {
        // Bit 1 of the seconds changes every two seconds: seconds 0 and 1 show the device, 2 and 3
        // the value. A device without a label never gets a turn, since its part would be empty.
        const bool showDevice = (Config::getTimestamp() & 2) == 0 && named;
        text.assign(showDevice ? devicePart : valuePart);
    }
    drawHeading(adapter, text.text);
}

void FormMainPage::printTimeValue(DisplayAdapter* adapter, const Telemetry& value, bool doubleSize)
{
    // Three fields packed from the lowest byte up. With decimals they are year since 2000, month
    // and day: 0x0F0618 reads "2024/06/15". Otherwise they are seconds, minutes and hours:
    // 0x0E051E reads "14:05:30". The top field is cut to 5 bits, and the lower two are taken as
    // signed bytes.
    const int32_t v = value.shownValue;
    text.assign("");
    if (value.decimals != 0) {
        text.int2string(int8_t(v & 0xFF) + 2000, 0, 0, '.', false);
        text.append("/");
        appendTwoDigits(text, int8_t(v >> 8));
        text.append("/");
        appendTwoDigits(text, (v >> 16) & 0x1F);
    } else {
        const int hours = (v >> 16) & 0x1F;
        // Zero hours are left out, so the text shrinks to minutes and seconds, such as "05:30".
        if (hours != 0) {
            text.int2string(hours, 0, 0, '.', false);
            text.append(":");
        }
        appendTwoDigits(text, int8_t(v >> 8));
        text.append(":");
        appendTwoDigits(text, int8_t(v & 0xFF));
    }
    // The double tile tries font 4 and falls back to 5 when the text would fill the width; the
    // single tile stays with font 5 at any width.
    if (doubleSize)
        drawBigValue(adapter, text.text, true, adapter->getWidth() - 10, 4, 5);
    else
        drawBigValue(adapter, text.text, false, INT32_MAX, 5, 5);
}

void FormMainPage::printGpsValue(DisplayAdapter* adapter, const Telemetry& value, bool doubleSize)
{
    // Degrees sit in bits 16 to 23 and thousandths of a minute in the low 16 bits: 0x30303A is 48
    // degrees and 12.346 minutes.
    const int32_t v = value.shownValue;
    // The decimals field serves as the index of the hemisphere letter. It counts bytes, so a
    // translation of this message has to keep one byte per letter, in the same order.
    const char* hemispheres = msg(376) /* "NESW" */;
    // A hemisphere index past the letters shows none.
    const char letter[2]
        = {value.decimals < std::strlen(hemispheres) ? hemispheres[value.decimals] : '\0', '\0'};
    String degrees;
    degrees.int2string((v >> 16) & 0xFF, 0, 0, '.', false);
    degrees.append(DEGREE);
    String minutes;
    minutes.int2string(v & 0xFFFF, 3, 0, '.', false);
    minutes.append("'");
    const int w = adapter->getWidth();
    if (!doubleSize) {
        text.assign(degrees);
        text.append(minutes);
        text.append(letter);
        drawRight(adapter, w - INSET, adapter->getHeight() - INSET - height(5), text.text, 5);
        return;
    }
    const int top = asc(0) + INSET;
    drawText(adapter, INSET, top, letter, 4);
    drawRight(adapter, w - INSET, top, degrees.text, 4);
    drawRight(adapter, w - INSET, top + asc(4), minutes.text, 4);
}

void FormMainPage::printVKMTelemetry(DisplayAdapter* adapter, uint8_t slot, bool doubleSize)
{
    VKMParam param;
    bool found = false;
    text.assign("");
    // The parameter is copied and the device name appended between startEditing and finishEditing;
    // the drawing then needs only the copy. Both outcomes must reach finishEditing, so the return
    // for an empty slot comes after it.
    Model::startEditing();
    // Slots count from 1 and parameters from 0. Slot 0 gives a null pointer and ends like an empty
    // slot, with nothing drawn, not even a heading.
    const VKMParam* p = slot >= 1 ? model->getVKMTelemetryParam(uint8_t(slot - 1)) : nullptr;
    if (p && p->deviceId != 0 && p->pin != 0) {
        param = *p;
        found = true;
        // If the device is not found, its name is left out and the heading starts with the pin;
        // the value is still shown.
        if (const Device* d = deviceSettings.getDeviceById(param.deviceId))
            appendDeviceName(text, *d);
    }
    model->finishEditing(false);
    if (!found)
        return;

    setColor(adapter, COLOR_TEXT);
    text.append(" ");
    text.append(msg(MSG_PIN));
    text.append(" ");
    text.int2string(param.pin, 0, 0, '.', false);
    text.append(": ");
    // One zeroed byte more than the field, so a label that uses its full length is still
    // terminated.
    char label[sizeof param.label + 1] = {};
    std::memcpy(label, param.label, sizeof param.label);
    text.append(label);
    drawHeading(adapter, text.text);

    loadUnit(unitText, param.unit, true);
    // There is no "had a value" flag here, unlike in printTelemetry, so a parameter marked as
    // without a value blinks between its number and "-" in every case.
    const bool hasValue
        = model->runState == RUN_STATE_NORMAL && (param.dataMarker != VKM_NO_VALUE || oddSecond());
    const NumberTile tile{hasValue,       param.getValue(), unitText.text,
                          param.decimals, param.minimum,    param.maximum};
    drawNumberTile(adapter, text, tile, doubleSize);
}

void FormMainPage::printFlightMode(DisplayAdapter* adapter, bool doubleSize)
{
    Model::startEditing();
    const FlightMode* mode = model->getFlightMode(flightModeIndex);
    // The label is copied into the page's text before editing ends, so the mode pointer is not
    // used afterwards. A missing mode leaves the value blank under its heading.
    text.assign(mode ? mode->label.text : "");
    model->finishEditing(false);
    setColor(adapter, COLOR_TEXT);
    drawHeading(adapter, msg(MSG_MODE));
    drawBigValue(adapter, text.text, doubleSize, adapter->getWidth() - 9, 5, 2);
}

void FormMainPage::printUsername(DisplayAdapter* adapter, bool doubleSize)
{
    setColor(adapter, COLOR_TEXT);
    drawHeading(adapter, msg(MSG_USER_NAME));
    drawBigValue(adapter, config.userName.text, doubleSize, adapter->getWidth() - 9, 5, 2);
}

void FormMainPage::printModelTime(DisplayAdapter* adapter, bool doubleSize)
{
    setColor(adapter, COLOR_TEXT);
    drawHeading(adapter, msg(MSG_MODEL_TIME));
    const uint64_t s = model->modelTime / 1000;
    text.assign("");
    // Hours are not wrapped into days: a modelTime of 90061000 is 90061 seconds and reads
    // "25:01:01".
    text.uint2string(unsigned(s / 3600), 0, 0, '.', false);
    text.append(":");
    appendTwoDigits(text, int((s / 60) % 60));
    text.append(":");
    appendTwoDigits(text, int(s % 60));
    if (doubleSize)
        drawBigValue(adapter, text.text, true, adapter->getWidth() - 9, 4, 5);
    else
        drawBigValue(adapter, text.text, false, INT32_MAX, 5, 5);
}

void FormMainPage::printModelImage(DisplayAdapter* adapter, bool)
{
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    // The image is looked up only if the model names one. A null or empty result ends in the same
    // ellipsis as no name at all.
    const Media::MediaImage* picture = model->img.length ? GetModelImage(model->img, 1) : nullptr;
    if (picture && !picture->isEmpty()) {
        // A nested viewport, INSET smaller on every side, holds the picture, so the offsets below
        // count from its corner. A picture larger than that area gets negative offsets and stays
        // centred: 220 px in a 200 px area starts at -10.
        DisplayAdapter inner(adapter);
        inner.setDimensions(INSET, INSET, w - 2 * INSET, h - 2 * INSET);
        inner.drawBitmap(picture->pixels, (w - 10 - picture->width) / 2, (h - 10 - picture->height) / 2,
                         picture->width, picture->height, uint8_t(255), picture->bpp);
        return;
    }
    setColor(adapter, COLOR_TEXT);
    drawText(adapter, w / 2, h / 2, msg(MSG_ELLIPSIS), 2);
}

// ---- status tiles --------------------------------------------------------------------------

void FormMainPage::printRxVoltage(DisplayAdapter* adapter, bool doubleSize)
{
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    const bool twoReceivers = config.trainerMode == TRAINER_DOUBLE_PATH;
    const bool link = config.hasSignal();
    const char* volt = msg(MSG_VOLT);
    setColor(adapter, COLOR_TEXT);
    drawHeading(adapter, msg(MSG_VOLTAGE_RX));

    // Two voltages have to share one row, so the large font is kept for a double tile with a
    // single receiver.
    const int font = doubleSize && !twoReceivers ? 4 : 5;
    const int top = doubleSize ? asc(0) + INSET : h - INSET - height(5);
    const int unitTop = top + asc(font) - asc(2);
    const int unitX = w - INSET - width(2, volt);
    // Each call overwrites the page's text, so one voltage must be drawn before the next is
    // fetched. The argument is the byte offset in the radio snapshot: 4 for the first receiver, 6
    // for the second.
    auto voltage = [&](int offset) {
        text.assign("");
        if (link)
            appendVolts(text, snapshotVoltage(offset), 0);
        else
            text.assign("-");
    };
    voltage(4);
    if (!twoReceivers) {
        drawRight(adapter, unitX, top, text.text, font);
        drawText(adapter, unitX, unitTop, volt, 2);
    } else {
        drawText(adapter, INSET, top, text.text, font);
        drawText(adapter, INSET + width(font, text.text), unitTop, volt, 2);
        voltage(6);
        const int right = w - INSET - width(2, volt);
        drawRight(adapter, right, top, text.text, font);
        drawText(adapter, right, unitTop, volt, 2);
    }
    if (!doubleSize)
        return;

    // The limits come from the stored minimum and maximum, not from the snapshot, and are shown
    // with or without a link. The fixed number width of 5 helps the two receivers' lines match.
    auto extremes = [&](const char* prefix, uint16_t low, uint16_t high) {
        text.assign(prefix);
        appendVolts(text, low, 5);
        text.append(volt);
        text.append(" ... ");
        appendVolts(text, high, 5);
        text.append(volt);
    };
    if (!twoReceivers) {
        extremes("", rxVoltage1MIN, rxVoltage1MAX);
        drawText(adapter, INSET, h - INSET - height(1), text.text, 1);
        return;
    }
    extremes("Rx1  ", rxVoltage1MIN, rxVoltage1MAX);
    drawText(adapter, INSET, h - INSET - 2 * height(1), text.text, 1);
    extremes("Rx2  ", rxVoltage2MIN, rxVoltage2MAX);
    drawText(adapter, INSET, h - INSET - height(1), text.text, 1);
}

void FormMainPage::printTxVoltage(DisplayAdapter* adapter, bool doubleSize)
{
    setColor(adapter, COLOR_TEXT);
    text.assign(msg(MSG_TX_BATTERY));
    text.append(" ");
    // The mark is added in odd seconds only, so it blinks as the tile is redrawn while charging.
    if ((config.getPowerStatus() & POWER_CHARGING) && oddSecond())
        text.append(" +++");
    drawHeading(adapter, text.text);

    struct Figure {
        int value;
        uint8_t decimals;
        uint8_t chars;
        const char* unit;
    };
    // The integers get their point here: a voltage of 412 reads "4.12" and a capacity of 12345
    // reads "1234.5". The array order decides both the row in the double layout and which two
    // figures the single one shows.
    const Figure figures[3] = {{batteryStats.voltage, 2, 4, msg(MSG_VOLT)},
                               {batteryStats.current, 0, 3, "mA"},
                               {batteryStats.capacity, 1, 6, "mAh"}};
    auto draw = [&](const Figure& f, int numberRight, int unitX, int top) {
        text.assign("");
        text.int2string(f.value, f.decimals, f.chars, '.', false);
        drawRight(adapter, numberRight, top, text.text, 5);
        drawText(adapter, unitX, top + asc(5) - asc(2), f.unit, 2);
    };
    if (!doubleSize) {
        // The same x is passed twice, so the unit follows the number directly; the double layout
        // leaves 5 px between them.
        draw(figures[0], BATTERY_SINGLE_VOLTS_X, BATTERY_SINGLE_VOLTS_X, BATTERY_ROWS_Y[0]);
        draw(figures[1], BATTERY_SINGLE_CURRENT_X, BATTERY_SINGLE_CURRENT_X, BATTERY_ROWS_Y[0]);
        return;
    }
    for (int i = 0; i < 3; ++i)
        draw(figures[i], BATTERY_DOUBLE_NUMBER_X, BATTERY_DOUBLE_UNIT_X, BATTERY_ROWS_Y[i]);
}

void FormMainPage::printAntenna(DisplayAdapter* adapter, bool, bool doubleSize)
{
    const int h = adapter->getHeight();
    const bool link = config.hasSignal();
    const int top = antennaHeading(adapter, text, " 2.4GHz", doubleSize);
    const uint8_t* raw = txTelemetryBuffered;
    // Snapshot bytes 0 and 1 belong to the first row and bytes 2 and 3 to the second. Without a
    // link the levels turn into dashes, while the quality is drawn as 0.
    drawAntennaRow(adapter, top, "A1 ", "A2 ", getSignalFromRaw(raw[0]), getSignalFromRaw(raw[1]), link);
    drawLinkQuality(adapter, top, link ? txPercent1.load() : 0);
    if (doubleSize && config.trainerMode == TRAINER_DOUBLE_PATH) {
        const int second = top + height(5);
        drawAntennaRow(adapter, second, "A3 ", "A4 ", getSignalFromRaw(raw[2]), getSignalFromRaw(raw[3]),
                       link);
        drawLinkQuality(adapter, second, link ? txPercent2.load() : 0);
    }
    if (doubleSize)
        drawText(adapter, INSET, h - INSET - height(0), "Tandem 2.4GHz", 0);
}

void FormMainPage::printAntenna900(DisplayAdapter* adapter, bool doubleSize)
{
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    const bool link = config.hasSignal900();
    const int top = antennaHeading(adapter, text, " 900MHz", doubleSize);
    const uint8_t* raw = txTelemetryBuffered;
    // The 900 MHz levels are bytes 8 and 9 of the same snapshot, and the voltage drawn below
    // starts at byte 10.
    drawAntennaRow(adapter, top, "A1 ", "A2 ", getSignalFromRaw(raw[8]), getSignalFromRaw(raw[9]), link);
    if (!doubleSize)
        return;
    drawText(adapter, INSET, h - INSET - height(0), "Tandem 900MHz", 0);
    // Without a link the voltage is left out altogether, while the levels above show dashes.
    if (!link)
        return;
    text.assign("");
    appendVolts(text, snapshotVoltage(10), 4);
    text.append(msg(MSG_VOLT));
    drawRight(adapter, w - INSET, h - INSET - height(1), text.text, 1);
}

// The trim keys then leave the trims to this tile instead of opening the pop-up.
void FormMainPage::printTrim(DisplayAdapter* adapter, bool doubleSize)
{
    pageFlags |= PAGE_TRIMS_SHOWN;
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    setColor(adapter, COLOR_TEXT);
    drawHeading(adapter, msg(MSG_TRIM));

    int values[6] = {};
    int markers[6] = {};
    // Trims and functions are read between startEditing and finishEditing, and only plain numbers
    // are kept, so no model pointer is needed while drawing.
    Model::startEditing();
    for (int index : TRIM_ORDER) {
        short function = 0;
        values[index] = model->getTrim(index, true, &function);
        const ModelFunction* fn = function > 0 ? model->getFunctionById(function) : nullptr;
        const bool reversed = fn && fn->control.isAssigned() && (fn->control.flags & SWITCH_REVERSED);
        // Only the mark is mirrored for a reversed control, not the printed number: a trim of 25
        // still reads 25 while its mark sits at -25.
        markers[index] = reversed ? -values[index] : values[index];
    }
    model->finishEditing(false);

    const TrimScales s = trimScales(w, h);
    const int font = doubleSize ? 2 : 0;
    const int fh = height(font);
    // Returns the buffer of the page's text, which the next call overwrites, so each result has to
    // be drawn before another is requested.
    auto valueText = [&](int index) {
        text.assign("");
        text.int2string(values[index], 0, 0, '.', false);
        if (doubleSize)
            text.append(msg(MSG_PERCENT));
        return text.text;
    };
    // The lying scales: trim 2 on the left, trim 0 on the right.
    for (int index : {2, 0}) {
        const int centre = index == 2 ? s.cl : s.cr;
        drawCentred(adapter, centre, h - 16 - fh, valueText(index), font);
        if (s.l > 0)
            fill(adapter, centre - s.l / 2, h - 11, s.l, 1);
        // The tick covers rows H - 16 to H - 6, so the scale line at H - 11 crosses its middle;
        // the number above ends where the tick begins.
        fill(adapter, centre, h - 16, 1, TRIM_TICK);
        // With e = 130, a marker of 100 moves the mark by 100 * 126 / 200 = 63 px. Being 3 px
        // wide, it covers 62 to 64 px from the centre and so ends exactly at the end of the scale;
        // -100 mirrors this.
        if (doubleSize)
            fill(adapter, centre - 1 + markers[index] * (s.e - 4) / 200, h - 15, TRIM_MARK_SHORT,
                 TRIM_MARK_LONG);
    }
    // The upright scales: trim 3 at the left edge, trim 1 at the right edge.
    const int textTop = s.cy - fh / 2;
    // The tick at the left edge covers x 5 to 15, so the number starts at 16 plus a gap that grows
    // with the font. The right side mirrors this.
    drawText(adapter, fh / 5 + 16, textTop, valueText(3), font);
    drawRight(adapter, w - 16 - fh / 5, textTop, valueText(1), font);
    for (int index : {3, 1}) {
        const int x = index == 3 ? 10 : w - 11;
        if (s.l > 0)
            fill(adapter, x, s.cy - s.l / 2, 1, s.l);
        fill(adapter, index == 3 ? 5 : w - 16, s.cy, TRIM_TICK, 1);
        // The marker is subtracted because y grows downwards, so a positive value moves the mark
        // up. The scaling is the same as for the lying scales.
        if (doubleSize)
            fill(adapter, index == 3 ? 6 : w - 15, s.cy - 1 - markers[index] * (s.e - 4) / 200,
                 TRIM_MARK_LONG, TRIM_MARK_SHORT);
    }
}

void FormMainPage::printVDBox(DisplayAdapter* adapter, bool doubleSize)
{
    const bool twoModules = (model->modelFlags & MODEL_HF_DOUBLE) != 0;
    // With two modules the double tile shows the second terminal and the single tile the first,
    // each numbered in its heading. With one module both sizes show the first terminal, without a
    // number.
    const bool second = twoModules && doubleSize;
    setColor(adapter, COLOR_TEXT);
    text.assign(msg(MSG_VANDREL));
    if (twoModules)
        text.append(second ? " 2" : " 1");
    drawHeading(adapter, text.text);

    // The 16 cells take 416 px, so a tile 480 px wide puts the text at x 32 and the frame at 22.
    // Nothing scales the box down for a smaller tile; the offset then turns negative.
    const int ox = (adapter->getWidth() - BOX_CELLS * BOX_CELL) / 2;
    const int oy = (adapter->getHeight() - 2 * BOX_LINE) / 2;
    const DisplayAdapter::PositionOffset o = adapter->origin();
    // The origin is added by hand for the rectangle, while printLine below gets local positions.
    adapter->rectangle(o.x + ox - BOX_FRAME, o.y + oy - BOX_FRAME, BOX_CELLS * BOX_CELL + 2 * BOX_FRAME,
                       2 * BOX_LINE + 2 * BOX_FRAME);
    const char* lines[2] = {second ? vandrelText3 : vandrelText1, second ? vandrelText4 : vandrelText2};
    for (int line = 0; line < 2; ++line)
        FormVandrel::printLine(adapter, text, lines[line], ox,
                               oy + (BOX_LINE - height(5)) / 2 + line * BOX_LINE);
}

void FormMainPage::printDebug(DisplayAdapter* adapter, bool)
{
    setColor(adapter, COLOR_FOCUS_TEXT);
    drawText(adapter, MEMORY_X, MEMORY_TITLE_Y, msg(MSG_MEMORY), 3);
    setColor(adapter, COLOR_TEXT);
    fillExtRam(text, "Ext: ");
    int y = MEMORY_FIRST_Y;
    // If fillExtRam leaves the text empty, its line is skipped and the internal memory moves up to
    // the first line instead of leaving a gap.
    if (text.length) {
        drawText(adapter, MEMORY_X, y, text.text, 3);
        y = MEMORY_SECOND_Y;
    }
    fillIntRam(text, "Int: ");
    drawText(adapter, MEMORY_X, y, text.text, 3);
}
