/*
 * Gives tests a leaf widget that records what the form code does to it, and helpers that draw
 * components on the LCD and work out the colours to expect. A test builds a tree with the chained
 * setters and makeRow, draws it with printInto, then compares pixel() with roleRgb() or blend().
 * Pixels are read from one shared draw layer, so a new printInto wipes what an earlier one drew.
 */
#include "testcomponents.h"

#include "gui/display.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "platform/driver_display.h"

#include <algorithm>
#include <cstdlib>

TestWidget::TestWidget(int16_t width, int16_t height, bool focusable)
    : FormComponent(focusable), naturalWidth(width), naturalHeight(height)
{
}

TestWidget::~TestWidget()
{
    if (deleted)
        *deleted = true;
    // The parent pointer is followed here, so the parent must still be alive when a widget with
    // this probe set is destroyed.
    if (parentIndexAtDeath && parent)
        *parentIndexAtDeath = parent->focusedIndex;
}

void TestWidget::printComponent(DisplayAdapter* adapter, bool selected)
{
    // A hidden widget returns before the counter, so prints and the recorded viewport keep their
    // values from the last visible print.
    if (!isVisible())
        return;
    ++prints;
    lastSelected = selected;
    DisplayAdapter::PositionOffset origin{0, 0};
    adapter->getPositionOffset(origin);
    lastX = origin.x;
    lastY = origin.y;
    lastW = adapter->getWidth();
    lastH = adapter->getHeight();
    if (colour >> 24) {
        Current_Color = colour;
        adapter->filledRectangle(origin.x, origin.y, lastW, lastH);
    }
}

bool TestWidget::buttonClicked(ButtonCode code, int repeat)
{
    ++keys;
    lastKey = code;
    lastRepeat = repeat;
    if (enterEdits) {
        if (code == KEY_ENTER) {
            // Enter flips the bit, so it both starts and ends an edit, while Esc only ends one.
            // Outside an edit the arrows and Esc fall through to the usedKeys mask.
            focusFlags ^= FOCUS_EDITING;
            return true;
        }
        if (isEditing() && (code == KEY_UP || code == KEY_DOWN))
            return true;
        if (isEditing() && code == KEY_ESC) {
            focusFlags &= uint8_t(~FOCUS_EDITING);
            return true;
        }
    }
    return (usedKeys & code) != 0;
}

void TestWidget::check(FormComponent* component)
{
    ++checks;
    lastChecked = component;
}

TestWidget* TestWidget::stretch(bool on)
{
    if (on)
        focusFlags |= FOCUS_STRETCH;
    else
        focusFlags &= uint8_t(~FOCUS_STRETCH);
    return this;
}

TestWidget* TestWidget::paint(uint32_t c)
{
    colour = c;
    return this;
}

TestWidget* TestWidget::uses(uint32_t keyMask)
{
    usedKeys = keyMask;
    return this;
}

TestWidget* TestWidget::editor()
{
    enterEdits = true;
    return this;
}

TestWidget* TestWidget::hidden()
{
    visibility &= uint8_t(~VISIBILITY_VISIBLE);
    return this;
}

void CallbackLog::listen(FormComponent* c)
{
    c->onChange(this, &CallbackLog::record);
}

int CallbackLog::count(const FormComponent* sender) const
{
    return int(std::count(senders.begin(), senders.end(), sender));
}

Row* makeRow(std::initializer_list<FormComponent*> children)
{
    Row* row = new Row();
    for (FormComponent* c : children)
        row->addComponent(c);
    return row;
}

namespace testgui {

void ensureLcd(uint32_t background)
{
    lcdhost::driver();
    LCD_Clear(background);
}

void printInto(FormComponent& c, int x, int y, int w, int h, int times, uint32_t background)
{
    ensureLcd(background);
    DisplayAdapter root(nullptr);
    DisplayAdapter view(&root);
    view.setDimensions(x, y, w, h);
    for (int i = 0; i < times; ++i) {
        // The first pass draws on the layer ensureLcd has just cleared. Later passes clear it
        // again, so only the last print stays visible while state kept in the component carries
        // over.
        if (i > 0)
            LCD_Clear(background);
        view.drawComponent(c, false);
    }
}

uint32_t pixel(int x, int y)
{
    return lcdhost::pixel(x, y);
}

uint32_t roleRgb(int role)
{
    return rgb(GetColor(role));
}

uint32_t blend(uint32_t colour, uint32_t background)
{
    // The colour word has red in its low byte but the background has it in the high one, so rgb()
    // reorders the colour before channels are paired. Colour 0x80FFFFFF over black gives a = 128
    // and (0 * 127 + 255 * 128) / 255 = 128 per channel.
    const uint32_t a = colour >> 24;
    const uint32_t c = rgb(colour);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t f = (c >> shift) & 0xFF;
        const uint32_t b = (background >> shift) & 0xFF;
        out |= ((b * (255 - a) + f * a) / 255) << shift;
    }
    return out;
}

void saveFrame(const std::string& name)
{
    const char* folder = std::getenv("ORVA_TEST_FRAMES");
    if (folder && *folder)
        lcdhost::saveDrawLayer(std::string(folder) + "/" + name + ".png");
}

}  // namespace testgui
