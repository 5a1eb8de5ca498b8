// The console form.

#include "lua/formluadebug.h"

#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace Lua {

namespace {

void (*menuReset)() = nullptr;

constexpr int STATUS_SECONDS = 3;

// A line wraps at a byte count, so a character split there leaves its continuation bytes at the
// start of the next line; they begin no character, and the drawing would stop at once.
const char* skipSplitCharacter(const char* text)
{
    // Continuation bytes have the form 10xxxxxx. If "é" (C3 A9) is split after C3, the next line
    // starts with A9, which is skipped here. The terminating zero fails the test, so the loop
    // stops at the end of the text.
    while ((uint8_t(*text) & 0xC0) == 0x80)
        text++;
    return text;
}

}  // namespace

void setMenuReset(void (*reset)())
{
    menuReset = reset;
}

// Until setMenuReset() has registered a function, the menu memory is left alone and just the
// return home is requested.
void returnToMainScreen()
{
    if (menuReset)
        menuReset();
    FormManager::instance()->returnHome = 1;
}

void closeAfterChange(bool changed)
{
    if (changed)
        returnToMainScreen();
    else
        Form::removeForm();
}

void focusNearest(Frame* frame, int position)
{
    // The search runs only when the child at `position` refuses the focus. If it finds nothing
    // selectable, no further attempt is made.
    if (frame->setFocus(true, position))
        return;
    if (FormComponent* c
        = frame->selectWhere(position - 1, 0, [](FormComponent* f) { return f->isSelectable(); }))
        frame->setFocus(true, frame->indexOfChild(c));
}

bool confirm(LocaleMessages question)
{
    FormManager* manager = FormManager::instance();
    // addForm() returns after the question has closed, so returnValue holds its answer by then.
    manager->addForm(new FormYesNo(Locale::get(question), nullptr, nullptr, 0, false, 0), true);
    return manager->returnValue != 0;
}

void reloadModelApps()
{
    if (loadApps(&config.model.lua, true) != 0)
        Form::setStatusMessage(Locale::get(MSG_LUA_LOAD_ERROR) /* "Error loading Lua apps" */,
                               STATUS_SECONDS);
    // The init step runs after a failed load as well.
    runStep(APP_INIT, 0);
}

}  // namespace Lua

FormLuaDebug::FormLuaDebug() : titleText("Console"), changed(0)
{
    setTitle(&titleText);
    setSoftKeys(
        {iconKey(Images::Info), NO_KEY, iconKey(Images::Refresh), textKey(MSG_CLEAR), textKey(MSG_OK)});
}

FormLuaDebug::~FormLuaDebug()
{
}

bool FormLuaDebug::timerCallback()
{
    return true;
}

int16_t FormLuaDebug::getTimeout()
{
    return 20;
}

long FormLuaDebug::returnValue()
{
    return 0;
}

void FormLuaDebug::printForm(DisplayAdapter* adapter)
{
    // The positions are the form area's; the drawing calls take screen coordinates.
    const DisplayAdapter::PositionOffset at = adapter->origin();
    setColor(adapter, COLOR_TEXT);
    adapter->hLineOrdered(at.x + 3, at.x + adapter->getWidth() - 3, at.y + SEPARATOR_Y);
    const Font_Enum font = Font::getFont(3);
    // Index CONSOLE_LINES - 1 is drawn first, at y = 140 just over the separator, and the lower
    // indexes climb from there by one font height each.
    int y = SEPARATOR_Y - 1;
    for (int age = Lua::CONSOLE_LINES - 1; age >= 0; age--) {
        setColor(adapter, Lua::isErrorLine(age) ? COLOR_ALERT : COLOR_TEXT);
        adapter->string(at.x + TEXT_X, at.y + y, Lua::skipSplitCharacter(Lua::getTextLine(age)), font);
        y -= Font::getFontHeight(font);
    }
}

void FormLuaDebug::toggleTrace()
{
    Lua::setGCDebug(!Lua::getGCDebug());
    // The style of F1 shows whether the trace is on.
    softKey(F1).type = Lua::getGCDebug() ? SOFTKEY_ICON_EDIT : SOFTKEY_ICON_ALT;
}

void FormLuaDebug::reload()
{
    if (!Lua::confirm(MSG_APPLY_CHANGES))
        return;
    changed = 1;
    // Cleared before the reload, so that what the console shows afterwards comes from the new
    // load, its errors included.
    Lua::clearTextLines();
    Lua::reloadModelApps();
}

bool FormLuaDebug::buttonClicked(ButtonCode code, int)
{
    switch (code) {
    case KEY_1:
        toggleTrace();
        return false;
    case KEY_3:
        reload();
        return false;
    case KEY_4:
        Lua::clearTextLines();
        return false;
    case KEY_5:
    case KEY_ESC:
        // `changed` is set by a reload and never cleared, so one reload is enough to make closing
        // lead to the main screen.
        Lua::closeAfterChange(changed);
        return true;
    default:
        return false;
    }
}
