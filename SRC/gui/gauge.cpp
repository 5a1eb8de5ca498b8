#include "gui/gauge.h"

#include "gui/display.h"
#include "gui/theme.h"
#include "platform/lcd.h"

#include <algorithm>
#include <cstdlib>

namespace Gauge {

int16_t snap(int value)
{
    if (value >= -4199 && value <= -3801)
        return -FULL;
    if (value >= 3801 && value <= 4199)
        return FULL;
    return int16_t(value);
}

namespace {

// Rows of the bar; below 1 draws nothing. Each direction is scaled by the range as given, so a
// negative range turns the bar away.
int barHeight(int h, int value, int range, bool centred)
{
    if (range == 0)
        return 0;  // no proportion to show
    if (!centred)
        return value > 0 ? int(std::min<int64_t>(int64_t(value) * (h - 2) / range, h - 2)) : 0;
    const int half = (h - 2) / 2;
    const int64_t scaled = value > 0 ? int64_t(half) * value / range : int64_t(half) * value / -range;
    return int(std::min<int64_t>(scaled, half));
}

}  // namespace

void print(DisplayAdapter* adapter, int right, int h, int value, int range, bool centred, bool selected)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const uint32_t frame = Current_Color;
    const int x = o.x + right - WIDTH;
    Current_Color = GetColor(selected ? COLOR_PANEL : COLOR_BACKGROUND);
    adapter->filledRectangle(x + 1, o.y + 1, WIDTH - 2, h - 2);
    Current_Color = frame;
    adapter->rectangle(x, o.y, WIDTH, h);

    Current_Color = GetColor(COLOR_EDIT);
    if (centred)
        adapter->hLineOrdered(x, x + WIDTH - 1, o.y + h / 2);
    const int bar = barHeight(h, value, range, centred);
    if (bar >= 1) {
        // Centred: positive values grow up from the middle line, negative ones down.
        const int top = !centred ? h - 1 - bar : value > 0 ? h / 2 - bar : h / 2 + 1;
        adapter->filledRectangle(x + 1, o.y + top, WIDTH - 2, bar);
    }
    Current_Color = frame;
}

}  // namespace Gauge
