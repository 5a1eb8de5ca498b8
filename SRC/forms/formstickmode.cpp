/*
 * Lets the user pick one of four stick modes and places the four function names around a picture
 * of the sticks to match. selectMode keeps the chosen mode and the soft key highlight in step, and
 * printForm works out the sides of the names from that mode at each drawing. The configuration is
 * read once in the constructor and written on F5 or Enter, so Esc simply drops the choice.
 */
#include "forms/formstickmode.h"

#include "gui/display.h"
#include "gui/font.h"
#include "gui/image.h"
#include "gui/metrics.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>

namespace {

constexpr int NOTE_TOP = 5;
constexpr int PICTURE_TOP = 65;
// Names above the picture mark the vertical stick axes, those below the horizontal ones; x is
// taken from the picture's left edge, the right-hand names end at their x.
constexpr int TOP_NAMES_Y = 60;
constexpr int BOTTOM_NAMES_Y = 169;
constexpr int TOP_LEFT_X = 50;
constexpr int TOP_RIGHT_END = 270;
constexpr int BOTTOM_LEFT_X = 30;
constexpr int BOTTOM_RIGHT_END = 284;

}  // namespace

// A stored mode outside 0..3 is pulled to the nearest end, so one of the four keys is highlighted
// from the start.
FormStickMode::FormStickMode() : mode(std::clamp<int32_t>(config.transmitterMode, 0, MODES - 1))
{
    setTitle(Locale::get(MSG_STICK_MODE));
    for (int i = 0; i < MODES; ++i) {
        const char text[2] = {char('1' + i), 0};
        captions[i].assign(text);
    }
    // The mode keys take their look from the chosen mode (selectMode).
    setSoftKeys({textKey(&captions[0]), textKey(&captions[1]), textKey(&captions[2]), textKey(&captions[3]),
                 textKey(MSG_OK)});
    // Has to follow setSoftKeys, because it overwrites the type of the keys set up there.
    selectMode(mode);
}

FormStickMode::~FormStickMode() = default;

void FormStickMode::selectMode(int m)
{
    mode = m;
    // The loop ends at F4, so the OK key on F5 keeps its look.
    for (int i = 0; i < MODES; ++i)
        softKey(SoftKeySlot(F1 + i)).type = i == m ? SOFTKEY_TEXT_EDIT : SOFTKEY_TEXT_ALT;
}

bool FormStickMode::buttonClicked(ButtonCode code, int)
{
    switch (code) {
    case KEY_1:
    case KEY_2:
    case KEY_3:
    case KEY_4: {
        // Each key code is a single bit, so the bit's position is the mode: KEY_3 is bit 2 and
        // gives mode 2, captioned "3". The case labels guarantee a set bit, without which the loop
        // would not end.
        int m = 0;
        while (!((uint32_t(code) >> m) & 1u))
            ++m;
        selectMode(m);
        return true;
    }
    case KEY_5:
    case KEY_ENTER:
        config.setMode(SenderMode(mode));
        removeForm();
        return true;
    case KEY_ESC:
        removeForm();
        return true;
    default:
        return false;
    }
}

// A function name above (top) or below the picture, on the left or the right stick.
void FormStickMode::printName(DisplayAdapter* adapter, int left, LocaleMessages name, bool top, bool onLeft)
{
    const Font_Enum font = Font::getFont(1);
    const char* text = Locale::get(name)->text;
    const int width = Font::getTextWidth(font, text);
    // Right-hand names are placed by their end, so their start moves with the translation: a width
    // of 60 at the top gives 270 - 60 = 210.
    int x;
    if (top)
        x = onLeft ? TOP_LEFT_X : TOP_RIGHT_END - width;
    else
        x = onLeft ? BOTTOM_LEFT_X : BOTTOM_RIGHT_END - width;
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + left + x, o.y + (top ? TOP_NAMES_Y : BOTTOM_NAMES_Y), text, font);
}

void FormStickMode::printForm(DisplayAdapter* adapter)
{
    const int w = adapter->getWidth();
    const DisplayAdapter::PositionOffset o = adapter->origin();
    fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);

    setColor(adapter, COLOR_TEXT);
    const Font_Enum font = Font::getFont(0);
    const char* note = Locale::get(MSG_NEW_MODELS_ONLY)->text;
    adapter->string(o.x + (w - Font::getTextWidth(font, note)) / 2, o.y + NOTE_TOP, note, font);

    const Image& sticks = Images::Stick;
    const int left = (w - sticks.width) / 2;
    adapter->drawBitmap(sticks.data, left, PICTURE_TOP, sticks.width, sticks.height, FONT_STD, sticks.bpp);

    // Modes 0..3: "1: RUD+ELE|THR+AIL" .. "4: THR+AIL|RUD+ELE".
    printName(adapter, left, MSG_THROTTLE, true, mode == 1 || mode == 3);
    // Throttle and elevator take opposite sides, as do rudder and ailerons, so names never overlap
    // on one stick. Mode 1 puts throttle and rudder left, elevator and ailerons right.
    printName(adapter, left, MSG_ELEVATOR, true, mode == 0 || mode == 2);
    printName(adapter, left, MSG_RUDDER, false, mode == 0 || mode == 1);
    printName(adapter, left, MSG_AILERONS, false, mode == 2 || mode == 3);
}
