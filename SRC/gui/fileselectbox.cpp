/*
 * Shows one name out of a list beside an icon and lets Enter open a FormFilebox on it. setIndex
 * keeps both the index and a stripped name for display, while selectedValue goes back to the names
 * array and returns an entry only if it is a plain file name. The array is held by pointer, so it
 * must outlive the box.
 */
#include "gui/fileselectbox.h"

#include "gui/display.h"
#include "gui/formfilebox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>
#include <cstring>

FileSelectbox::FileSelectbox(const char** names_, int count_, Font_Enum font_)
    : FormComponent(true, 10), names(names_), count(int16_t(std::clamp(count_, 0, 32767))), index(-1),
      font(font_)
{
    if (count > 0 && names)
        setIndex(0);
}

FileSelectbox::~FileSelectbox() = default;

const char* FileSelectbox::name(int i) const
{
    if (!names || i < 0 || i >= count)
        return nullptr;
    return names[i];
}

// An index past the end is ignored, and a negative one becomes -1, which printComponent shows as
// an ellipsis.
void FileSelectbox::setIndex(int i)
{
    if (i >= count)
        return;
    index = int16_t(i < 0 ? -1 : i);
    if (index < 0)
        return;
    const char* n = name(index);
    shownName.assign(n ? n : "");
    shownName.stripUtfChars();
}

bool FileSelectbox::isPlainFileName(const char* n)
{
    return n && *n && std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0 && !std::strchr(n, '/')
        && !std::strchr(n, '\\');
}

const char* FileSelectbox::selectedValue() const
{
    // With no selection, index -1 makes name return null, and the result is an empty string.
    const char* n = name(index);
    return isPlainFileName(n) ? n : "";
}

int16_t FileSelectbox::componentHeight() const
{
    return int16_t(Font::getFontHeight(font));
}

void FileSelectbox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const uint32_t colour = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
    const Image& icon = Images::ListIcon;
    const int iconX = adapter->getClipWidth() - icon.width - padding;
    Current_Color = colour;
    adapter->drawBitmap(icon.data, iconX, Font::getFontHeight(font) / 2 - 7, icon.width, icon.height, font,
                        icon.bpp);

    DisplayAdapter area(adapter);
    area.setDimensions(0, 0, iconX - padding / 2, adapter->getClipHeight());
    const char* text = index < 0 ? Locale::get(MSG_ELLIPSIS)->text : shownName.text;
    const DisplayAdapter::PositionOffset a = area.origin();
    Current_Color = colour;
    // Right-aligned; a text wider than the area starts at 0, so that its end is cut and not its
    // beginning.
    area.string(a.x + std::max(0, area.getWidth() - Font::getTextWidth(font, text)), a.y, text, font);
}

bool FileSelectbox::buttonClicked(ButtonCode code, int)
{
    if (code != KEY_ENTER)
        return false;
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormFilebox(this), true);
    // returnValue is read straight after addForm, and a change is reported before the focus goes
    // back.
    if (manager->returnValue != 0)
        notifyChange();
    returnFocus();
    return true;
}
