/*
 * Draws one picture, centred across the visible width, or an error text in a frame when there is
 * none. Both constructors let lookUpBuiltIn decide by the leading colon whether the name is built
 * in; such an image is neither loaded nor freed here. For files, printComponent drives everything:
 * a hidden draw calls release, a visible one calls load before it paints.
 */
#include "gui/bitmapbox.h"

#include "gui/display.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "platform/lcd.h"

namespace {

// Drawn in place of a picture that could not be loaded.
const char IMAGE_ERROR_TEXT[] = "Img error";

}  // namespace

Bitmapbox::Bitmapbox(const String& name, bool filePicture, Font_Enum font)
    : FormComponent(true, 10), font(font), name(name), image(nullptr), loadResult(0),
      flags(filePicture ? FLAG_FILE_PICTURE : 0)
{
    lookUpBuiltIn();
}

Bitmapbox::Bitmapbox(const char* name, bool filePicture, Font_Enum font)
    : FormComponent(true, 10), font(font), name(name), image(nullptr), loadResult(0),
      flags(filePicture ? FLAG_FILE_PICTURE : 0)
{
    lookUpBuiltIn();
}

Bitmapbox::~Bitmapbox()
{
    release();
}

void Bitmapbox::lookUpBuiltIn()
{
    if (name.text[0] != ':')
        return;
    // Built-in pictures are constant; the pointer is only ever read through.
    image = const_cast<Image*>(getInternalImage(name.text));
    // Set whatever the lookup returned, so a name with a colon is never tried as a file.
    flags |= FLAG_BUILT_IN;
}

int16_t Bitmapbox::componentHeight() const
{
    return int16_t(Font::getFontHeight(font) + 4);
}

// Leaves loadResult alone: 0 lets a released file load again on the next visible draw, while an
// error code keeps load from trying.
void Bitmapbox::release()
{
    if (isBuiltIn())
        return;
    picture.reset();
    if (image) {
        FreeBitmap(image);
        image = nullptr;
    }
}

void Bitmapbox::load()
{
    if (isBuiltIn() || loadResult != 0)
        return;
    if (flags & FLAG_FILE_PICTURE) {
        if (picture.isEmpty())
            loadResult = Media::MediaImage::createImageFromFile(&picture, name.text);
    } else if (!image) {
        loadResult = LoadBitmap(name.text, &image);
    }
}

void Bitmapbox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible()) {
        // Screens with many pictures keep only the shown ones in memory.
        release();
        return;
    }
    load();

    Current_Color = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
    const int h = fixedHeight >= 0 ? fixedHeight : componentHeight();
    const int visible = adapter->getClipWidth();

    if (image || !picture.isEmpty()) {
        const int pw = image ? image->width : picture.width;
        const int ph = image ? image->height : picture.height;
        const int x = (visible - pw) / 2;
        // A picture that fits starts at y 2. A taller one is cut equally at both ends: h = 20 and
        // ph = 30 give -12 / 2 + 2 = -4.
        const int y = h - 2 >= ph ? 2 : (h - 2 - ph) / 2 + 2;
        if (image)
            adapter->drawBitmap(image->data, x, y, pw, ph, font, image->bpp);
        else
            adapter->drawBitmap(picture.pixels, x, y, pw, ph, uint8_t(255), picture.bpp);
        return;
    }

    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x, o.y, IMAGE_ERROR_TEXT, Font::getFont(3));
    if (visible >= 3 && h >= 3)
        adapter->rectangle(o.x + 1, o.y + 1, visible - 2, h - 2);
}
