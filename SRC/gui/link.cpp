/*
 * Draws and operates two kinds of clickable entry. A Link paints a rounded bar with an icon or
 * image, a caption and an optional subtitle; Enter builds a screen with the factory, hands it to
 * FormManager and reports a change if that succeeded. A LinkSmall moves arrow marks out of its
 * text into flags when constructed, and printing draws the arrows from those flags. Its Enter only
 * runs the change handler.
 */
#include "gui/link.h"

#include "gui/display.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/metrics.h"
#include "gui/shownstate.h"
#include "gui/theme.h"
#include "platform/lcd.h"

#include <cstring>

namespace {

// These serve both as the marks checkLinks looks for and as the text drawn; checkLinks counts on
// two single-byte characters each.
const char ARROW_FORWARD[] = ">>";
const char ARROW_BACK[] = "<<";

}  // namespace

// --- Link ----------------------------------------------------------------------------------------

Link::Link(const String& caption, Factory factory, const Image* image)
    : FormComponent(true, 10), caption(caption), subtitle(""), icon(VectorIcon::id_none), factory(factory),
      image(image)
{
}

Link::Link(const char* caption, Factory factory, const Image* image)
    : FormComponent(true, 10), caption(caption), subtitle(""), icon(VectorIcon::id_none), factory(factory),
      image(image)
{
}

Link::Link(const String& caption, const String& subtitle, Factory factory, const VectorIcon& icon)
    : FormComponent(true, 10), caption(caption), subtitle(subtitle), icon(icon), factory(factory),
      image(nullptr)
{
}

Link::~Link()
{
}

int16_t Link::componentHeight() const
{
    // The 8 pixels are 4 above the caption, where printComponent starts it, and 4 below the last
    // line.
    int h = Font::getFontHeight(Font::getFont(2)) + 8;
    if (subtitle.length)
        h += Font::getFontHeight(Font::getFont(0));
    return int16_t(h);
}

void Link::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const int W = adapter->getWidth();
    const int H = adapter->getHeight();
    const DisplayAdapter::PositionOffset o = adapter->origin();

    // In a Frame the draw flag is false, so the focused link shows the selected look; inside a
    // selected row the focused one stands out the other way round.
    const bool look = hasFocus() != selected;

    Current_Color = GetColor(look ? COLOR_FOCUS : COLOR_BAR);
    if (W > 0 && H - 4 > 0)
        adapter->filledRoundedRectangle(o.x, o.y + 2, W, H - 4, BAR_RADIUS);

    const uint32_t textColour = GetColor(look ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
    Current_Color = textColour;
    int x = padding / 2;
    if (icon.id != VectorIcon::id_none) {
        // For H = 46 the margin f is 4 and the icon 46 - 4 - 8 = 34, placed at 4, 6 inside the
        // bar, which spans 2 to 44. The text then starts at 42, one margin after the icon.
        const int f = (H + 1) / 10;
        const int size = H - 4 - 2 * f;
        DisplayAdapter child(adapter);
        child.setDimensions(f, f + 2, size, size);
        icon.draw(&child, 0, 0, size, look);
        Current_Color = textColour;
        x = H - 4;
    } else if (image) {
        adapter->drawBitmap(image->data, padding / 2, (H - image->height) / 2, image->width, image->height,
                            FONT_STD, image->bpp);
        x = padding / 2 + padding / 2 + image->width;
    }

    const Font_Enum captionFont = Font::getFont(2);
    adapter->string(o.x + x, o.y + 4, caption.text, captionFont);
    if (subtitle.length) {
        Current_Color = withAlpha(textColour, SUBTITLE_ALPHA);
        adapter->string(o.x + x, o.y + 4 + Font::getFontHeight(captionFont), subtitle.text, Font::getFont(0));
        Current_Color = textColour;
    }
}

void Link::describeShown(ShownState& state)
{
    describeComponent(state);
    state.addText(caption.text);
    state.addText(subtitle.text);
    state.add(subtitle.length);
    state.add(icon.id);
    describeImage(state, image);
}

bool Link::buttonClicked(ButtonCode code, int repeat)
{
    // The base class sees every key, but its answer is not used: Enter goes on to open the screen
    // regardless, and counts as used even without a factory or form.
    FormComponent::buttonClicked(code, repeat);
    if (code != KEY_ENTER)
        return false;
    if (!factory)
        return true;
    Form* form = factory(nullptr);
    if (!form)
        return true;
    // The manager owns the form from here, also when it could not be opened.
    const ResultCode result = FormManager::instance()->addForm(form, true);
    // The form must not be touched here any more, as it belongs to the manager.
    if (result == 0)
        notifyChange();
    return true;
}

// --- LinkSmall -----------------------------------------------------------------------------------

LinkSmall::LinkSmall(const String& text, bool rightAlign, short padding, Font_Enum font)
    : FormComponent(true, uint8_t(padding)), text(text), font(font), flags(rightAlign ? FLAG_RIGHT : 0)
{
    // The flags are worked out only by checkLinks, so a text assigned later needs another call.
    checkLinks();
}

LinkSmall::LinkSmall(const char* text, bool rightAlign, short padding, Font_Enum font)
    : FormComponent(true, uint8_t(padding)), text(text), font(font), flags(rightAlign ? FLAG_RIGHT : 0)
{
    checkLinks();
}

LinkSmall::~LinkSmall()
{
}

void LinkSmall::checkLinks()
{
    // Call this only on a freshly assigned text: the marks are removed below, so a second call on
    // the same text would clear the flags and lose the arrows.
    flags &= uint8_t(~(FLAG_ARROW | FLAG_BACK_ARROW));
    // The length serves as a byte offset while utfSize counts characters; the two agree on the
    // mark because '>' is a single byte in UTF-8.
    if (text.length >= 2 && std::strcmp(text.text + text.length - 2, ARROW_FORWARD) == 0) {
        flags |= FLAG_ARROW;
        text.paddingTo(text.utfSize() - 2, true, ' ');
    }
    // Tested on the text already shortened above, so "<<>>" sets both flags and leaves it empty.
    if (text.length >= 2 && std::strncmp(text.text, ARROW_BACK, 2) == 0) {
        flags |= FLAG_BACK_ARROW;
        text.utfRemoveAt(0, 2);
    }
}

int16_t LinkSmall::componentHeight() const
{
    return int16_t(Font::getFontHeight(font));
}

void LinkSmall::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const int W = adapter->getWidth();
    const int H = adapter->getHeight();
    const DisplayAdapter::PositionOffset o = adapter->origin();

    const int tw = Font::getTextWidth(font, text.text);
    const int arrow = (flags & FLAG_ARROW) ? Font::getTextWidth(font, ARROW_FORWARD) : 0;
    const int back = (flags & FLAG_BACK_ARROW) ? Font::getTextWidth(font, ARROW_BACK) : 0;
    // A right-aligned text ends where the forward arrow begins: with W = 200, padding 4, text 80
    // and arrow 16 it runs from 100 to 180, and the arrow from 180 to 196. A left-aligned one
    // starts after the back arrow.
    const int x = (flags & FLAG_RIGHT) ? W - padding - tw - arrow : padding + back;
    const int y = (H - Font::getFontHeight(font)) / 2;

    if (hasFocus()) {
        Current_Color = GetColor(COLOR_FOCUS);
        adapter->filledRoundedRectangle(o.x, o.y, W, H, FOCUS_RADIUS);
        Current_Color = GetColor(COLOR_FOCUS_TEXT);
    } else {
        Current_Color = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
    }

    adapter->string(o.x + x, o.y + y, text.text, font);
    if (flags & FLAG_BACK_ARROW)
        adapter->string(o.x + padding, o.y + y, ARROW_BACK, font);
    if (flags & FLAG_ARROW)
        adapter->string(o.x + W - arrow - padding, o.y + y, ARROW_FORWARD, font);
}

void LinkSmall::describeShown(ShownState& state)
{
    describeComponent(state);
    state.addText(text.text);
    state.add(font);
    state.add(flags);
}

bool LinkSmall::buttonClicked(ButtonCode code, int repeat)
{
    const bool used = FormComponent::buttonClicked(code, repeat);
    if (used)
        return true;
    // Without a handler Enter is reported as unused, so the caller can still act on it.
    if (code == KEY_ENTER && changeHandler) {
        notifyChange();
        return true;
    }
    return used;
}
