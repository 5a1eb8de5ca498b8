/*
 * Draws a right-aligned command label with a gauge beside it, or an ellipsis while the label is
 * empty, and turns Enter into opening the command list. Painting reads the label and value afresh
 * each time, so a change by the owner appears at the next draw. The command pointer plays no part
 * in drawing; it only decides whether Enter is handled here.
 */
#include "telemetry/inputdevicebox.h"

#include "gui/display.h"
#include "gui/formmanager.h"
#include "gui/gauge.h"
#include "gui/image.h"
#include "gui/metrics.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"
#include "telemetry/forminputdevicebox.h"

// The label starts zero-filled, so a new field draws as unassigned until its owner writes one.
InputDevicebox::InputDevicebox(Command* command_, Font_Enum font_)
    : FormComponent(true, 10), command(command_), font(font_), label(), value(0)
{
}

InputDevicebox::~InputDevicebox() = default;

int16_t InputDevicebox::componentHeight() const
{
    return int16_t(Font::getFontHeight(font));
}

void InputDevicebox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int right = adapter->getClipWidth() - padding;
    const int h = fixedHeight >= 0 ? fixedHeight : componentHeight();
    const int fontHeight = Font::getFontHeight(font);
    const uint32_t colour = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_TEXT);
    label[LABEL_SIZE - 1] = '\0';  // the screen writes it; never read past the array

    String text(label);
    int end = right - padding / 2 - STATE_SPACE;
    if (label[0]) {
        // The snapped value is stored back, so the owner reads the adjusted number after a draw.
        value = Gauge::snap(value);
        Current_Color = colour;
        Gauge::print(adapter, right, h, value, Gauge::FULL, true, selected);
    } else {
        text.assign(*Locale::get(MSG_ELLIPSIS));
        if (isFocusable()) {
            const Image& icon = Images::ListIcon;
            Current_Color = colour;
            adapter->drawBitmap(icon.data, right - 15, fontHeight / 2 - 7, icon.width, icon.height, font,
                                icon.bpp);
        } else {
            // With no icon to clear, the ellipsis moves out to the right edge, and the focus frame
            // widens with it.
            end = right;
        }
    }
    // The branch without label or icon has set no colour yet.
    Current_Color = colour;
    const int width = Font::getTextWidth(font, text.text);
    // With end 100 and a 30 pixel text, drawing starts at 70 from the origin.
    adapter->string(o.x + end - width, o.y, text.text, font);
    if (hasFocus())
        adapter->rectangle(o.x, o.y, end + 2, h);
}

bool InputDevicebox::buttonClicked(ButtonCode code, int)
{
    // Only a field of a description's command opens the overview; the overview's own fields
    // leave Enter to their screen.
    if (code != KEY_ENTER || !command)
        return false;
    FormManager::instance()->addForm(new FormInputDevicebox(command), true);
    notifyChange();
    returnFocus();
    return true;
}
