/*
 * Draws a text and, on Enter, lends that same text to an entry form. Keys other than Enter go to
 * the base form.
 */
#include "textentryscreen.h"

#include "testscreens.h"

#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/formtextbox.h"
#include "gui/theme.h"

bool TextEntryScreen::buttonClicked(ButtonCode code, int repeat)
{
    if (code != KEY_ENTER)
        return Form::buttonClicked(code, repeat);
    FormManager* manager = FormManager::instance();
    manager->addForm(newTextEntryForm(&text, MAX_LENGTH, false, false), true);
    // Read straight after addForm(), so the count depends on that call returning only once the
    // entry is over.
    if (manager->returnValue == 1)
        ++accepted;
    return true;
}

void TextEntryScreen::printForm(DisplayAdapter* adapter)
{
    DisplayAdapter::PositionOffset o{0, 0};
    adapter->getPositionOffset(o);
    setColor(adapter, COLOR_TEXT);
    adapter->string(o.x + TEXT_X, o.y + TEXT_Y, text.text, Font::getFont(2));
    markTestScreenShown();
}
