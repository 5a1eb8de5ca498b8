/*
 * Shows a signed value as a centred gauge, leaving the drawing to Gauge::print.
 */
#include "gui/inputviewbox.h"

#include "gui/display.h"
#include "gui/gauge.h"
#include "gui/theme.h"
#include "platform/lcd.h"

namespace {

constexpr int16_t WIDTH = 12;
constexpr int16_t HEIGHT = 16;

}  // namespace

InputViewbox::InputViewbox(short range_, short value_) : FormComponent(false, 0), value(value_), range(range_)
{
    fixedWidth = WIDTH;
}

InputViewbox::~InputViewbox() = default;

int16_t InputViewbox::componentHeight() const
{
    return HEIGHT;
}

void InputViewbox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    // A fixedHeight of zero or more replaces the default height; a negative one leaves it.
    const int h = fixedHeight >= 0 ? fixedHeight : HEIGHT;
    // Set before the call, because the gauge draws its frame in this colour.
    Current_Color = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_TEXT);
    Gauge::print(adapter, adapter->getClipWidth() - 2, h, value, range, true, selected);
}
