/*
 * Draws a text against the right edge of its field and, on Enter, opens an entry form that works
 * directly on the member text. The change callback runs once addForm returns.
 */
#include "gui/textbox.h"

#include "gui/display.h"
#include "gui/formmanager.h"
#include "gui/formtextbox.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"

#include <algorithm>

Textbox::Textbox(const String& text_, short maxLength_, Font_Enum font_, bool countBytes_)
    : FormComponent(true, 10), font(font_), text(text_), maxLength(maxLength_),
      countBytes(countBytes_ ? 1 : 0)
{
}

Textbox::~Textbox() = default;

int16_t Textbox::componentHeight() const
{
    return int16_t(Font::getFontHeight(font));
}

void Textbox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const int W = adapter->getWidth();
    const int H = adapter->getHeight();
    Current_Color = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
    int areaWidth = W - padding;
    // Space for the icon is taken only when the field can be edited. With a width of 200, padding
    // 10 and an icon 20 wide, the icon starts at 175 and the text area ends at 170.
    if (isFocusable()) {
        const Image& icon = Images::EditIcon;
        const int iconX = W - padding / 2 - icon.width;
        adapter->drawBitmap(icon.data, iconX, (Font::getFontHeight(font) - icon.height) / 2, icon.width,
                            icon.height, font, icon.bpp);
        areaWidth = iconX - padding / 2;
    }
    DisplayAdapter area(adapter);
    area.setDimensions(0, 0, areaWidth, H);
    const DisplayAdapter::PositionOffset a = area.origin();
    // A text wider than the area starts at 0, so its beginning stays in view.
    area.string(a.x + std::max(0, areaWidth - Font::getTextWidth(font, text.text)), a.y, text.text, font);
}

void Textbox::describeShown(ShownState& state)
{
    describeComponent(state);
    state.add(font);
    state.addText(text.text);
}

bool Textbox::buttonClicked(ButtonCode code, int repeat)
{
    const bool used = FormComponent::buttonClicked(code, repeat);
    if (used || code != KEY_ENTER)
        return used;
    // Chinese, Japanese or Latin, by the active language.
    Form* entry = newTextEntryForm(&text, maxLength, false, countBytes != 0);
    FormManager::instance()->addForm(entry, true);
    // No comparison is made, so the callback also runs when the text was left as it was.
    notifyChange();
    return true;
}
