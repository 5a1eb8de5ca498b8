/*
 * Stores 16-bit samples and draws them as bars beside labels parsed from a description text.
 * updateValueData writes a sample and may widen the range; printBars scales by that range and
 * addValue writes its ends into labels. The description is parsed again at each paint, so its "$L"
 * and "$H" follow the current range.
 */
#include "gui/chartbox.h"

#include "gui/display.h"
#include "runtime/vector.h"

#include <algorithm>
#include <cstring>

Chartbox::Chartbox(const String& description, unsigned char count, short width, short height, Font_Enum font)
    : FormComponent(true, 10), font(font), rangeMin(0), rangeMax(0), decimals(0), count(count),
      values(nullptr), description(description), automatic(1), width(width), height(height)
{
    if (count > 0)
        values = static_cast<int16_t*>(fwMalloc(count * sizeof(int16_t)));
    // On a failed allocation the member count becomes 0, so updateValueData turns away every index
    // and printBars stops after the frame. The parameter hides the member, hence this->.
    if (values)
        std::memset(values, 0, count * sizeof(int16_t));
    else
        this->count = 0;
}

Chartbox::~Chartbox()
{
    fwFree(values);
}

void Chartbox::setRange(short min, short max)
{
    rangeMin = min;
    rangeMax = max;
    // Equal ends are the starting point for automatic ranging: after setRange(10, 10) a value of
    // 30 gives 10..30. Samples already stored are not looked at again.
    automatic = min == max;
}

void Chartbox::setDecimals(unsigned char d)
{
    decimals = d;
}

void Chartbox::updateValueData(unsigned char index, short value)
{
    if (index >= count)
        return;
    values[index] = value;
    if (!automatic)
        return;
    // The range only grows here: a peak of 500 keeps the top at 500 after its sample is
    // overwritten.
    rangeMin = std::min(rangeMin, value);
    rangeMax = std::max(rangeMax, value);
}

bool Chartbox::addValue(String& s, char c)
{
    if (c != 'L' && c != 'H')
        return false;
    s.int2string(c == 'L' ? rangeMin : rangeMax, decimals, 0, '.', false);
    return true;
}

void Chartbox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    printLabels(adapter);
    printBars(adapter);
    if (selected) {
        const DisplayAdapter::PositionOffset o = adapter->origin();
        adapter->rectangle(o.x + 1, o.y + 1, adapter->getClipWidth() - 2, height - 2);
    }
}

void Chartbox::printBars(DisplayAdapter* adapter)
{
    DisplayAdapter chart(adapter);
    chart.setDimensions(LABEL_WIDTH, 2, adapter->getClipWidth() - LABEL_WIDTH,
                        height - Font::getFontHeight(font) - 4);
    const int cw = chart.getClipWidth(), ch = chart.getClipHeight();
    const DisplayAdapter::PositionOffset o = chart.origin();
    if (cw > 1 && ch > 1)
        chart.rectangle(o.x, o.y, cw - 1, ch - 1);
    if (count == 0 || rangeMax <= rangeMin)
        return;
    // Each value gets an equal slot with a gap of 2 pixels: 200 pixels for 30 values give slots of
    // 6 and bars of 4. A slot of 2 or less would leave no bar.
    const int bw = cw / count;
    if (bw <= 2)
        return;
    for (int i = 0; i < count; ++i) {
        const int v = std::max<int>(rangeMin, std::min<int>(rangeMax, values[i]));
        // In a range of 0..200 and 100 pixels of height, 50 gives a bar of 25; zero and negative
        // values draw none.
        const int b = int(int64_t(ch) * v / (rangeMax - rangeMin));
        if (b > 0)
            chart.filledRectangle(o.x + 1 + i * bw, o.y + ch - b - 1, bw - 2, b);
    }
}

// Scans the description section by section; each item is drawn as soon as it is complete.
void Chartbox::printLabels(DisplayAdapter* adapter)
{
    const char* p = description.text;
    if (!p)
        return;
    while (*p) {
        if (*p != 'X' && *p != 'Y') {
            if (p[0] == '$' && p[1] == '\0')
                return;
            ++p;  // anything else between sections is skipped
            continue;
        }
        // In "Y:2;$H;$L;" the header takes four characters and announces two items, so the maximum
        // is drawn at the top and the minimum at the bottom.
        if (p[1] != ':' || p[2] < '0' || p[2] > '9' || p[3] != ';')
            return;  // an X or Y that does not begin a header ends the whole scan
        const char axis = p[0];
        const int items = p[2] - '0';
        p += 4;
        for (int item = 0; item < items && *p; ++item) {
            String text;
            while (*p && *p != ';') {
                if (*p != '$') {
                    text.append(*p++);
                    continue;
                }
                if (p[1] == '\0')
                    return;  // a '$' at the very end ends the scan
                addValue(text, p[1]);
                p += p[1] == ';' ? 1 : 2;  // "$x" adds nothing; the ';' still ends the item
            }
            printLabel(adapter, axis, item, items, text);
            if (*p == ';')
                ++p;
        }
    }
}

void Chartbox::printLabel(DisplayAdapter* adapter, char axis, int item, int items, const String& text)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int fh = Font::getFontHeight(font);
    const int tw = Font::getTextWidth(font, text.text);
    const int h = height;
    // A single item counts as first, not last. Items between the first and the last all get the
    // one middle place.
    const bool first = item == 0, last = !first && item == items - 1;
    int x, y;
    if (axis == 'X') {
        const int wv = adapter->getClipWidth();
        x = first ? LABEL_WIDTH : last ? wv - tw - 2 : (wv - tw) / 2 + 50;
        y = h - fh - 2;
    } else {
        x = LABEL_WIDTH - 5 - tw;
        y = first ? 2 : last ? h - 2 * fh : h / 2 - fh;
    }
    adapter->string(o.x + x, o.y + y, text.text, font);
}
