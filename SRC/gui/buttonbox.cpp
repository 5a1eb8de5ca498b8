/*
 * Draws a button with a caption above an image and keeps its checked state. ENTER goes from
 * buttonClicked to the parent's check and then to clicked(). A parent that passes the check on to
 * all its buttons gets a group with one checked button, since a button without `toggle` clears
 * itself when another is named. The button owns its caption and deletes it, but not the image.
 */
#include "gui/buttonbox.h"

#include "gui/display.h"
#include "gui/image.h"
#include "gui/shownstate.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/stringcpp.h"

#include <algorithm>

Buttonbox::Buttonbox(const String* caption, const Image* image, Font_Enum font)
    : FormComponent(true, 10), font(font), caption(caption), image(image), checked(0), toggle(0),
      alignment(ALIGN_CENTRE)
{
}

Buttonbox::~Buttonbox()
{
    delete caption;
}

int Buttonbox::captionWidth() const
{
    return caption ? Font::getTextWidth(font, caption->text) : 0;
}

int16_t Buttonbox::componentWidth() const
{
    const int block = std::max(captionWidth(), image ? int(image->width) : 0);
    return int16_t(block + 2 * padding);
}

int16_t Buttonbox::componentHeight() const
{
    if (caption)
        return int16_t(Font::getFontHeight(font) + (image ? image->height : 0) + 4);
    if (image)
        return image->height ? int16_t(image->height + 4) : int16_t(0);
    return 0;
}

// Whatever printComponent reads from the button has to be added here, or a change to it could be
// left undrawn. `toggle` does not affect the picture.
void Buttonbox::describeShown(ShownState& state)
{
    describeComponent(state);
    state.add(font);
    state.addText(caption ? caption->text : nullptr);
    describeImage(state, image);
    state.add(checked);
    state.add(alignment);
}

void Buttonbox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const int W = adapter->getWidth();
    const int H = adapter->getHeight();
    const DisplayAdapter::PositionOffset o = adapter->origin();

    if (checked && !selected) {
        Current_Color = GetColor(COLOR_EDIT);
        if (W > 4 && H > 4)
            adapter->filledRoundedRectangle(o.x + 2, o.y + 2, W - 4, H - 4, 5);
        Current_Color = GetColor(COLOR_EDIT_TEXT);
    } else {
        Current_Color = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
    }

    const int capW = captionWidth();
    const int block = std::max(capW, image ? int(image->width) : 0);
    const int inner = W - 2 * padding;
    // Left and right move caption and image as one block, each centred within it. With inner = 80,
    // block = 60, padding = 10 and w = 32, x is 24 for left, 44 for right and 34 for centre.
    auto placeX = [&](int w) {
        const int x = alignment == ALIGN_LEFT ? (block - w) / 2
            : alignment == ALIGN_RIGHT        ? (2 * inner - block - w) / 2
                                              : (inner - w) / 2;
        return x + padding;
    };

    int top = 2;
    if (caption) {
        adapter->string(o.x + placeX(capW), o.y + 2, caption->text, font);
        top = Font::getFontHeight(font) + 2;
    }
    if (image) {
        const int h = std::max(H, fixedHeight >= 0 ? int(fixedHeight) : int(componentHeight()));
        const int y = top + (h - top - image->height) / 2;
        adapter->drawBitmap(image->data, placeX(image->width), y, image->width, image->height, font,
                            image->bpp);
    }

    if (checked && selected && W > 2 && H > 2)
        adapter->rectangle(o.x + 1, o.y + 1, W - 2, H - 2);
}

bool Buttonbox::buttonClicked(ButtonCode code, int repeat)
{
    const bool used = FormComponent::buttonClicked(code, repeat);
    if (used || code != KEY_ENTER)
        return used;
    // The parent comes first, so any change it makes to `checked` is in place when clicked() runs.
    if (parent)
        parent->check(this);
    clicked();
    return true;
}

void Buttonbox::check(FormComponent* component)
{
    const uint8_t before = checked;
    if (component == this) {
        if (toggle)
            checked = checked ? 0 : 1;
        else
            checked = 1;
    } else if (!toggle) {
        checked = 0;
    }
    // Pressing a button that is already checked, without `toggle`, changes nothing and so notifies
    // nobody.
    if (checked != before)
        notifyChange();
}
