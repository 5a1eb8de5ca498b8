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
    if (range == 0)
        return;  // no proportion to show
    if (centred) {
        const int middle = h / 2;
        adapter->hLineOrdered(x, x + WIDTH - 1, o.y + middle);
        const int half = (h - 2) / 2;
        const int bar = int(std::min<int64_t>(int64_t(std::abs(value)) * half / std::abs(range), half));
        if (bar < 1)
            return;
        const bool up = (value > 0) == (range > 0);
        adapter->filledRectangle(x + 1, o.y + (up ? middle - bar : middle + 1), WIDTH - 2, bar);
    } else if (value > 0) {
        const int bar = int(std::min<int64_t>(int64_t(value) * (h - 2) / std::abs(range), h - 2));
        if (bar >= 1)
            adapter->filledRectangle(x + 1, o.y + h - 1 - bar, WIDTH - 2, bar);
    }
    Current_Color = frame;
}

}  // namespace Gauge
