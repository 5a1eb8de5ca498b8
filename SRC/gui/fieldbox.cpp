/*
 * Handles the keys and the drawing of fields that are edited one part after another. Keys go to
 * the base component first, then Enter, then the editing keys, and subclasses answer through
 * enter, escape and step. Drawing runs from right to left: a FieldPrinter keeps the x that each
 * field or separator lowers, so callers print the last part first.
 */
#include "gui/fieldbox.h"

#include "gui/display.h"
#include "gui/formmanager.h"
#include "gui/theme.h"
#include "platform/lcd.h"

#include <algorithm>

namespace {

constexpr int FIELD_RADIUS = 5;
constexpr int FIELD_MARGIN = 4;  // around a field's text, half on each side

}  // namespace

FieldPrinter::FieldPrinter(DisplayAdapter* adapter_, Font_Enum font_, int padding, bool selected,
                           bool editing_)
    : adapter(adapter_), font(font_), x(adapter_->getWidth() - std::max(padding - 2, 0)),
      height(adapter_->getHeight()),
      colour(GetColor(selected && !editing_ ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT)), editing(editing_)
{
}

void FieldPrinter::field(const char* text, bool edited)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int w = Font::getTextWidth(font, text);
    // x becomes the left edge of the box: from 96, a text 20 wide moves it to 72 and is drawn at
    // 74.
    x -= w + FIELD_MARGIN;
    Current_Color = colour;
    if (editing && edited) {
        Current_Color = GetColor(COLOR_EDIT);
        adapter->filledRoundedRectangle(o.x + std::max(0, x), o.y, w + FIELD_MARGIN, height, FIELD_RADIUS);
        Current_Color = GetColor(COLOR_EDIT_TEXT);
    }
    adapter->string(o.x + std::max(0, x + FIELD_MARGIN / 2), o.y, text, font);
    Current_Color = colour;
}

void FieldPrinter::separator(const char* text)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    x -= Font::getTextWidth(font, text);
    Current_Color = colour;
    adapter->string(o.x + std::max(0, x), o.y, text, font);
}

FieldBox::FieldBox(Font_Enum font_) : FormComponent(true, 10), font(font_), position(0)
{
}

int16_t FieldBox::componentHeight() const
{
    return int16_t(Font::getFontHeight(font));
}

void FieldBox::beginEditing(uint8_t first)
{
    // The edit flag is set only if setFocus succeeds, while position changes either way.
    if (setFocus())
        focusFlags |= FOCUS_EDITING;
    position = first;
}

void FieldBox::endEditing()
{
    focusFlags &= uint8_t(~FOCUS_EDITING);
    position = 0;
}

void FieldBox::endEditingByEnter()
{
    endEditing();
    FormManager::instance()->ignoreHeldKey = 1;
}

bool FieldBox::buttonClicked(ButtonCode code, int repeat)
{
    if (FormComponent::buttonClicked(code, repeat))
        return true;
    // Enter comes before the isEditing check because it also starts the editing.
    if (code == KEY_ENTER) {
        enter();
        return true;
    }
    if (!isEditing())
        return false;
    switch (code) {
    case KEY_ESC:
        escape();
        return true;
    // Claimed without an action, so the caller sees Menu as handled.
    case KEY_MENU:
        return true;
    case KEY_UP:
        step(1);
        return true;
    case KEY_DOWN:
        step(-1);
        return true;
    default:
        return false;
    }
}
