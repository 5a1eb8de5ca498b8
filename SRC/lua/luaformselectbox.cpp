// The pop-up list of an application's choice field.

#include "lua/luaformselectbox.h"

#include <lua.h>

#include "gui/label.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "lua/luaforms.h"
#include "lua/luaoperation.h"
#include "lua/luaselectbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace Lua {

namespace {

constexpr short OPTION_PADDING = 10;

}  // namespace

LuaFormSelectbox::LuaFormSelectbox(LuaSelectbox* box_)
    : box(box_), openedAt(box_ ? box_->current : 0), result(0)
{
    setSoftKeys({textKey(MSG_ESC), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_SELECT_OPTION) /* "Select Option" */);
    frameStyle = STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);  // the colour at build time, not the role
    if (!box)
        return;
    addOptions();
    setFocus(true, openedAt > 0 ? openedAt - 1 : 0);
}

LuaFormSelectbox::~LuaFormSelectbox() = default;

void LuaFormSelectbox::addOptions()
{
    if (!L)
        return;
    // The walk stops at the first element that is not a string; the stack is left as found.
    // A metamethod of the table may run: under a budget.
    Operation op(false);
    const int top = lua_gettop(L);
    int n = 1;
    for (const char* option = getTableOption(box->optionsRef, n); option; option = getTableOptionNext(++n)) {
        Row* row = new Row();
        if (addComponent(row) != 0)
            break;
        row->addComponent(new Label(option, false, OPTION_PADDING, Font::getFont(n == box->current ? 1 : 0)));
    }
    lua_settop(L, top);
}

int16_t LuaFormSelectbox::getTimeout()
{
    return 0;
}

long LuaFormSelectbox::returnValue()
{
    return result;
}

void LuaFormSelectbox::pick()
{
    const int n = focusedIndex + 1;
    if (!box || n < 1 || n == box->current)
        return;
    result = 1;
    box->select(n);
}

bool LuaFormSelectbox::buttonClicked(ButtonCode code, int repeat)
{
    const bool taken = Form::buttonClicked(code, repeat);
    switch (code) {
    case KEY_5:
    case KEY_ENTER:
        pick();
        removeForm();
        return true;
    case KEY_1:
    case KEY_ESC:
        removeForm();
        return true;
    default:
        return taken;
    }
}

}  // namespace Lua
