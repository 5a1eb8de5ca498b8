/*
 * Turns a signed channel number into text and draws it at the left, with a label at the right
 * edge. The text is built again on each paint, so a new channel or fixedWidth needs no other call
 * before painting. Enter edits nothing; it only gives the focus back.
 */
#include "gui/channelbox.h"

#include "gui/display.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>

namespace {

// The channel field's own fixed texts; no message of the table says them.
constexpr const char* NO_CHANNEL = "N/A";
constexpr const char* CHANNEL_PREFIX = "Ch.";

}  // namespace

Channelbox::Channelbox(signed char channel_, Font_Enum font_)
    : FormComponent(true, 10), channel(channel_), font(font_)
{
}

Channelbox::~Channelbox() = default;

int16_t Channelbox::componentHeight() const
{
    return int16_t(Font::getFontHeight(font));
}

String Channelbox::text() const
{
    if (channel < 0)
        return String(Locale::get(MSG_ELLIPSIS)->text);
    if (channel == 0)
        return String(NO_CHANNEL);
    String t;
    // The test reads fixedWidth, not the width drawn, so a negative fixedWidth also gives the
    // short form: channel 5 becomes "5)".
    if (fixedWidth >= WIDTH_FOR_PREFIX) {
        t.assign(CHANNEL_PREFIX);
        t.int2string(channel, 0, 0, '.', false);
    } else {
        t.int2string(channel, 0, 0, '.', false);
        t.append(')');
    }
    return t;
}

void Channelbox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int visible = adapter->getClipWidth();
    const int h = fixedHeight >= 0 ? fixedHeight : Font::getFontHeight(font);
    Current_Color = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_TEXT);
    adapter->string(o.x + padding / 2, o.y, text().text, font);
    // With 120 pixels visible and a label 40 wide this gives 78; a label too wide starts at 0.
    const int labelX = std::max(0, visible - Font::getTextWidth(font, label.text) - 2);
    adapter->string(o.x + labelX, o.y, label.text, font);
    adapter->hLineOrdered(o.x + 1, o.x + visible - 2, o.y + h - 1);
}

bool Channelbox::buttonClicked(ButtonCode code, int)
{
    if (code != KEY_ENTER)
        return false;
    returnFocus();
    return true;
}
