/*
 * Draws a switch slot as a right-aligned label with the state of its source at the right edge, and
 * opens a picker on Enter. printComponent() shows an icon and an ellipsis for an unassigned item;
 * otherwise it has printState() draw the live state and puts the label to its left. The picker
 * works on this field's own item, and the owner hears of it through notifyChange().
 */
#include "model/inputbox.h"

#include "gui/display.h"
#include "gui/formmanager.h"
#include "gui/gauge.h"
#include "gui/image.h"
#include "gui/metrics.h"
#include "gui/theme.h"
#include "model/forminputbox2.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

Inputbox::Inputbox(SwitchItem* item_, Font_Enum font_) : FormComponent(true, 10), item(), font(font_)
{
    if (item_)
        item = *item_;
}

Inputbox::~Inputbox() = default;

String Inputbox::label() const
{
    return String(item.getLabel());  // at most 254 bytes, whatever the record holds
}

int16_t Inputbox::componentWidth() const
{
    // These are the parts printComponent() takes off the width when it places the text, so the two
    // have to change together.
    return int16_t(Font::getTextWidth(font, label().text) + 2 * padding + padding / 2 + STATE_SPACE);
}

int16_t Inputbox::componentHeight() const
{
    return int16_t(Font::getFontHeight(font));
}

void Inputbox::printState(DisplayAdapter* adapter, int right, int h, uint32_t colour, bool selected)
{
    const int value = item.getValue();
    if (item.flags & SWITCH_PROPORTIONAL) {
        Current_Color = colour;
        Gauge::print(adapter, right, h, Gauge::snap(value), Gauge::FULL,
                     (item.flags & SWITCH_FULL_RANGE) != 0, selected);
        return;
    }
    // A value of exactly 0 counts as off. The reject mark keeps the alert colour even when the
    // field has the focus.
    const Image& mark = value > 0 ? Images::ConfirmSmall : Images::RejectSmall;
    Current_Color = value > 0 ? colour : GetColor(COLOR_ALERT);
    const int fontHeight = Font::getFontHeight(font);
    adapter->drawBitmap(mark.data, right - mark.width, fontHeight / 2 - mark.height / 2, mark.width,
                        mark.height, font, mark.bpp);
}

void Inputbox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const int right = adapter->getWidth() - padding;
    // A negative fixedHeight means none is set, and the font's height is used.
    const int h = fixedHeight >= 0 ? fixedHeight : componentHeight();
    const uint32_t colour = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
    String text;
    if (!item.isAssigned()) {
        const Image& icon = Images::ListIcon;
        Current_Color = colour;
        adapter->drawBitmap(icon.data, right - 15, Font::getFontHeight(font) / 2 - 7, icon.width, icon.height,
                            font, icon.bpp);
        text.assign(*Locale::get(MSG_ELLIPSIS));
    } else {
        printState(adapter, right, h, colour, selected);
        text = label();
    }
    const DisplayAdapter::PositionOffset o = adapter->origin();
    Current_Color = colour;
    const int end = right - padding / 2 - STATE_SPACE;
    adapter->string(o.x + end - Font::getTextWidth(font, text.text), o.y, text.text, font);
}

bool Inputbox::buttonClicked(ButtonCode code, int)
{
    if (code != KEY_ENTER)
        return false;
    // The picker holds a pointer to this field's item, so the field has to outlive that form.
    FormManager::instance()->addForm(new FormInputBox2(&item), true);
    // Whatever the picker answered: it edits the item in place.
    notifyChange();
    returnFocus();
    return true;
}
