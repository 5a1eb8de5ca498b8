// An application's choice field over a Lua array of option texts.

#include "lua/luaselectbox.h"

#include <algorithm>

#include <lua.h>

#include "gui/display.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "lua/luaforms.h"
#include "lua/luaformselectbox.h"
#include "lua/luaoperation.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace Lua {

namespace {

constexpr int EDIT_MARGIN = 2;  // the edit mark reaches this far left of the text

int16_t clampIndex(int n)
{
    return int16_t(std::clamp(n, -32768, 32767));
}

// The list's loop runs outside any application call: it counts as one, so that a reload asked
// meanwhile waits until the list has closed and the box holds no reference of a closed state.
struct ListLoop {
    ListLoop() { nesting++; }
    ~ListLoop() { nesting--; }
    ListLoop(const ListLoop&) = delete;
    ListLoop& operator=(const ListLoop&) = delete;
};

}  // namespace

LuaSelectbox::LuaSelectbox(int32_t optionsRef_, int index, Font_Enum font_)
    : FormComponent(true, PADDING), current(0), committed(0), font(font_), flags(FLAG_RIGHT),
      optionsRef(optionsRef_)
{
    if (index > 0)
        select(index);
}

LuaSelectbox::~LuaSelectbox()
{
    destroyCallback(optionsRef);
}

void LuaSelectbox::setAlignment(bool right)
{
    flags = uint8_t(right ? flags | FLAG_RIGHT : flags & ~FLAG_RIGHT);
}

void LuaSelectbox::setPopup(bool popup)
{
    flags = uint8_t(popup ? flags | FLAG_POPUP : flags & ~FLAG_POPUP);
}

bool LuaSelectbox::readOption(int n, String& out) const
{
    if (!L)
        return false;
    // Under a budget of its own: a metamethod of the table may run, also from a key.
    Operation op(false);
    const int top = lua_gettop(L);
    const char* option = getTableOption(optionsRef, n);
    if (option)
        out.assign(String(option));
    lua_settop(L, top);
    return option != nullptr;
}

void LuaSelectbox::setIndex(int n)
{
    if (n > 0 && readOption(n, text))
        return;
    text.clear();
    current = committed = 0;
}

void LuaSelectbox::select(int n)
{
    current = committed = clampIndex(n);
    if (n > 0)
        setIndex(n);
}

int16_t LuaSelectbox::componentHeight() const
{
    return int16_t(Font::getFontHeight(font));
}

void LuaSelectbox::leaveEditing()
{
    focusFlags &= uint8_t(~FOCUS_EDITING);
}

// ---- keys -----------------------------------------------------------------------------------------

bool LuaSelectbox::buttonClicked(ButtonCode code, int)
{
    if (code == KEY_RELEASED) {
        if (!(flags & FLAG_PENDING))
            return false;
        // A short Enter commits on its release.
        flags &= uint8_t(~FLAG_PENDING);
        leaveEditing();
        committed = current;
        return true;
    }
    if (code == KEY_ENTER)
        return enterKey();
    flags &= uint8_t(~FLAG_PENDING);
    return editKey(code);
}

bool LuaSelectbox::enterKey()
{
    if (flags & FLAG_POPUP) {
        openList();
        leaveEditing();
        flags &= uint8_t(~FLAG_PENDING);
        return true;
    }
    if (!isEditing()) {
        if (setFocus())
            focusFlags |= FOCUS_EDITING;
        current = committed;
        return true;
    }
    if (!(flags & FLAG_PENDING)) {
        flags |= FLAG_PENDING;
        return true;
    }
    // Enter held: its repeat comes before the release. Back to option 1 once, then quiet.
    flags &= uint8_t(~FLAG_PENDING);
    if (readOption(1, text)) {
        current = 1;
        notifyChange();
    }
    FormManager::instance()->ignoreHeldKey = 1;
    return true;
}

bool LuaSelectbox::editKey(ButtonCode code)
{
    if (code == KEY_MENU)
        return true;  // never the form's console while the box has the focus
    if (!isEditing())
        return false;
    switch (code) {
    case KEY_ESC:
        leaveEditing();
        current = committed;
        if (current > 0)
            readOption(current, text);
        notifyChange();
        return true;
    case KEY_UP:
        if (readOption(current + 1, text)) {
            current++;
            notifyChange();
        }
        return true;
    case KEY_DOWN:
        if (current > 1) {
            current--;
            readOption(current, text);
            notifyChange();
        }
        return true;
    default:
        return false;
    }
}

void LuaSelectbox::openList()
{
    FormManager* manager = FormManager::instance();
    {
        ListLoop loop;
        manager->addForm(new LuaFormSelectbox(this), true);
    }
    if (manager->returnValue != 0)
        notifyChange();
}

// ---- drawing ---------------------------------------------------------------------------------------

void LuaSelectbox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const int w = adapter->getClipWidth();
    const int p = padding;
    const int h = fixedHeight < 0 ? componentHeight() : fixedHeight;
    const Image& icon = Images::ListIcon;
    Current_Color = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_TEXT);
    adapter->drawBitmap(icon.data, w - icon.width - p, Font::getFontHeight(font) / 2 - icon.height / 2,
                        icon.width, icon.height, FONT_STD, icon.bpp);

    DisplayAdapter area(adapter);
    const int a = w - icon.width - p - p / 2;
    area.setDimensions(0, 0, a, adapter->getHeight());
    const char* shown = current < 1 ? Locale::get(MSG_ELLIPSIS)->text /* "..." */ : text.text;
    const int textWidth = Font::getTextWidth(font, shown);
    const int x = (flags & FLAG_RIGHT) ? std::max(a - textWidth, 0) : p;
    const DisplayAdapter::PositionOffset o = area.origin();
    if (!isEditing()) {
        area.string(o.x + x, o.y, shown, font);
        return;
    }
    Current_Color = GetColor(COLOR_ALERT);
    if (textWidth + 2 * EDIT_MARGIN > 0 && h > 0)
        area.filledRectangle(o.x + std::max(x - EDIT_MARGIN, 0), o.y, textWidth + 2 * EDIT_MARGIN, h);
    Current_Color = GetColor(COLOR_EDIT_TEXT);
    area.string(o.x + x, o.y, shown, font | FONT_REVERSED);
}

}  // namespace Lua
