/*
 * Draws a centred wait picture and, if there is one, a line of text above it, then closes the form
 * from inside that first draw.
 */
#include "forms/formwaitload.h"

#include "gui/display.h"
#include "gui/font.h"
#include "gui/image.h"

namespace {

constexpr int PICTURE_Y = 80;
constexpr int TEXT_Y = 40;

}  // namespace

FormWaitLoad::FormWaitLoad(String* title, String* text) : m_text(text)
{
    if (title)
        setTitle(title);
}

FormWaitLoad::~FormWaitLoad() = default;

void FormWaitLoad::printForm(DisplayAdapter* adapter)
{
    const int w = adapter->getWidth();
    const Image& wait = Images::WaitSmall;
    setColor(adapter, COLOR_TEXT);
    adapter->drawBitmap(wait.data, (w - wait.width) / 2, PICTURE_Y, wait.width, wait.height, FONT_STD,
                        wait.bpp);
    if (m_text && m_text->text[0]) {
        const Font_Enum font = Font::getFont(1);
        // The text position is given with the viewport origin added, while the picture above is
        // placed without it.
        const DisplayAdapter::PositionOffset o = adapter->origin();
        adapter->string(o.x + (w - Font::getTextWidth(font, m_text->text)) / 2, o.y + TEXT_Y, m_text->text,
                        font);
    }
    // One draw is all the splash is for.
    removeForm();
}
