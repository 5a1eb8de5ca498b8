// The engine's side of application forms and telemetry windows: the form callbacks, the widget
// change notification, option lists from Lua tables, the telemetry windows among the displayed
// values and the menu links of registered forms.

#include "lua/luaforms.h"

#include <new>

#include <lauxlib.h>
#include <lua.h>

#include "gui/buttonbox.h"
#include "gui/fileselectbox.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/frame.h"
#include "gui/intbox32.h"
#include "gui/textbox.h"
#include "lua/formluaapp.h"
#include "lua/luaengine.h"
#include "lua/luaoperation.h"
#include "lua/luaselectbox.h"
#include "lua/luasystem.h"
#include "model/inputbox.h"
#include "platform/lcd.h"
#include "runtime/displayeditem.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace Lua {

// Notifications are dropped while this is null: formItemChanged takes both the application and the
// widget entry from it.
FormLuaApp* formPtr = nullptr;

namespace {

bool callbackDisabled = false;  // a widget notification is being handled

constexpr uint32_t LINK_TAG_COLOUR = 0xAAAAAAAA;  // grey, alpha 0xAA
constexpr int LINK_TAG_RIGHT = 30;
constexpr int LINK_TAG_Y = 5;
constexpr int MAIN_LINK_ICON = 5;

AppData* findApp(uint32_t appId)
{
    // With no Lua state or no loaded applications the id is not looked up at all, so callers
    // handle one case, null.
    return L && luaScriptData.count ? getAppById(appId) : nullptr;
}

// Calls `ref` of `app` with the area's size in units; the print runners' common body.
int runPrint(AppData* app, int32_t ref, DisplayAdapter* area)
{
    // The application draws through a view of its own: its setClipping changes only the view, and
    // its resetClipping gives back exactly the area, whatever offset the caller gave the area.
    DisplayAdapter view(area);
    {
        // Built outside the recovered body because a panic jumps over that body's frames without
        // running destructors. When this block ends, op puts the previous lcd back, so lcd does
        // not keep pointing at the local view.
        Operation op(true);
        lcd = &view;
        underRecoveryPoint(3, [&] {
            op.setCurrent(short(positionOf(app)));
            // An application that is not running, or has no print callback, is skipped, but its
            // turn still ends through endAppTurn.
            if (ref != NO_REF && app->status == APP_RUNNING) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
                lua_pushinteger(L, unitsFromPixels(view.getWidth()));
                lua_pushinteger(L, unitsFromPixels(view.getHeight()));
                callApp(*app, 2, 0);
            }
            endAppTurn(*app);
            return 0;
        });
    }
    // The recovery point's own result is not used; luaState shows whether Lua was disabled.
    return luaState == DISABLED ? 3 : 0;
}

// Element n (argument 2) of the table (argument 1).
int readElement(lua_State* L)
{
    // lua_geti may run an __index metamethod that raises an error, so getTableOptionNext calls
    // this function through lua_pcall.
    lua_geti(L, 1, lua_tointeger(L, 2));
    return 1;
}

// Pushes the value a widget of `kind` reports to its callback.
void pushWidgetValue(uint8_t kind, FormComponent* widget)
{
    // The KIND_WIDE bit is masked out, so a wide widget reports the same value as its normal kind.
    // Each case pushes exactly one value, matching the one argument notify announces to callApp.
    switch (kind & ~FormLuaApp::KIND_WIDE) {
    case FormLuaApp::KIND_SELECTBOX:
        lua_pushinteger(L, static_cast<LuaSelectbox*>(widget)->current);
        break;
    case FormLuaApp::KIND_INTBOX:
        lua_pushinteger(L, static_cast<Intbox32*>(widget)->value);
        break;
    case FormLuaApp::KIND_CHECKBOX: {
        auto* box = static_cast<Buttonbox*>(widget);
        box->checked = 0;  // every Enter in a row reports again
        // The state is read from the picture shown, since checked has just been cleared.
        lua_pushboolean(L, box->image == &Images::ConfirmSmall);
        break;
    }
    case FormLuaApp::KIND_INPUTBOX:
        // The SwitchItem is constructed inside memory that Lua owns, so the script's value does
        // not point into the widget.
        new (lua_newuserdata(L, sizeof(SwitchItem))) SwitchItem(static_cast<Inputbox*>(widget)->item);
        luaL_setmetatable(L, SWITCH_METATABLE);
        break;
    case FormLuaApp::KIND_AUDIOBOX: {
        const char* name = static_cast<FileSelectbox*>(widget)->selectedValue();
        lua_pushstring(L, name ? name : "");
        break;
    }
    case FormLuaApp::KIND_TEXTBOX:
        lua_pushstring(L, static_cast<Textbox*>(widget)->text.text);
        break;
    default:
        // Other kinds have no value to report; the 1 only fills the callback's argument.
        lua_pushinteger(L, 1);
        break;
    }
}

// Calls the entry's callback with the widget's value. The entry must still belong to the reporting
// widget; otherwise nothing runs, not even endAppTurn. The value is pushed before the callback
// starts, so the callback cannot change what it is told.
void notify(AppData* app, const FormLuaApp::Entry* entry, FormComponent* widget)
{
    Operation op(true);
    underRecoveryPoint(3, [&] {
        if (!entry || entry->widget != widget || entry->ref == NO_REF)
            return 0;
        op.setCurrent(short(positionOf(app)));
        if (app->status == APP_RUNNING) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, entry->ref);
            pushWidgetValue(entry->kind, widget);
            callApp(*app, 1, 0);
        }
        endAppTurn(*app);
        return 0;
    });
}

}  // namespace

void enableForm(FormLuaApp* form)
{
    formPtr = form;
}

void disableForm()
{
    formPtr = nullptr;
}

// Only overwrites the references; releasing their registry slots is the work of destroyCallback.
// With immediateAppID at 0, getForm refuses index 0 for every application.
void resetImmediateForm()
{
    immediateForm.index = 0;
    immediateForm.menu = 0;
    immediateForm.initRef = immediateForm.keyRef = immediateForm.printRef = immediateForm.closeRef = NO_REF;
    immediateForm.label.clear();
    immediateAppID = 0;
}

// The loop reads form->below after closeFromEngine, so that call must leave the form object alive.
void closeOpenForm()
{
    // Every open application form ran in the closing state, not only the library's: one opened
    // over another (from a screen the first opened) leaves the first below it.
    for (FormLuaApp* form = FormLuaApp::newest; form; form = form->below)
        form->closeFromEngine();
    formPtr = nullptr;
}

AppForm* getForm(uint32_t appId, uint8_t formIndex, int& position)
{
    // Set first, so every early return leaves -1.
    position = -1;
    if (formIndex == 0) {
        if (appId == 0 || appId != immediateAppID)
            return nullptr;
        // The form is returned even when findApp finds no application, so a caller that needs the
        // application must check for it, as runPrintForm does.
        position = positionOf(findApp(appId));
        return &immediateForm;
    }
    AppData* app = formIndex <= 2 ? findApp(appId) : nullptr;
    // A registered slot holds its own number: form 2 lives in forms[1], whose index must be 2.
    // Indexes above 2 were already turned into a null app, so the array is not read out of range.
    if (!app || app->forms[formIndex - 1].index != formIndex)
        return nullptr;
    position = positionOf(app);
    return &app->forms[formIndex - 1];
}

int runInitForm(uint32_t appId, uint8_t formIndex, uint8_t page, uint32_t value)
{
    int position;
    const AppForm* form = getForm(appId, formIndex, position);
    if (!form)
        return 1;
    // A form without an init callback counts as success. The value reaches Lua as a signed
    // integer, so 0xFFFFFFFF arrives as -1.
    return form->initRef == NO_REF ? 0 : runLuaCb(appId, form->initRef, "ii", int(page), int(value));
}

int runKeypressed(uint32_t appId, uint8_t formIndex, uint32_t key)
{
    int position;
    const AppForm* form = getForm(appId, formIndex, position);
    if (!form)
        return 1;
    return form->keyRef == NO_REF ? 0 : runLuaCb(appId, form->keyRef, "i", int(key));
}

int runCloseForm(uint32_t appId, uint8_t formIndex)
{
    int position;
    const AppForm* form = getForm(appId, formIndex, position);
    if (!form)
        return 1;
    return form->closeRef == NO_REF ? 0 : runLuaCb(appId, form->closeRef, "");
}

int runPrintForm(uint32_t appId, uint8_t formIndex, DisplayAdapter* area)
{
    int position;
    const AppForm* form = getForm(appId, formIndex, position);
    AppData* app = form ? getApp(position) : nullptr;
    if (!app)
        return 1;
    // A missing print callback is left to runPrint, which still ends the application's turn.
    return runPrint(app, form->printRef, area);
}

AppTelemetry* getTelemetry(uint32_t appId, uint8_t window)
{
    // The range is checked before window - 1 is used as an array index; window 0 would otherwise
    // wrap below the array.
    AppData* app = window >= 1 && window <= 2 ? findApp(appId) : nullptr;
    if (!app || app->telemetry[window - 1].index != window)
        return nullptr;
    return &app->telemetry[window - 1];
}

int runPrintTelemetry(uint32_t appId, uint8_t window, DisplayAdapter* area)
{
    AppData* app = findApp(appId);
    if (!app)
        return 1;
    // An unknown window gives 0, while an unknown application gives 1.
    if (window < 1 || window > 2)
        return 0;
    return runPrint(app, app->telemetry[window - 1].printRef, area);
}

// Labels and entries are parallel lists: position i in one describes position i in the other. If a
// label cannot be appended, it is deleted and the walk stops, so no entry is added without its
// label.
void appendLuaTelemetry(Vector<String*>& labels, Vector<TimerTelemList>& entries)
{
    for (int p = 0; AppData* app = getApp(p); p++) {
        for (const AppTelemetry& window : app->telemetry) {
            if (!window.index)
                continue;
            TimerTelemList entry{};
            entry.flags = uint8_t(DISPLAYED_LUA | (window.size == 2 ? DISPLAYED_DBL_SIZE : 0));
            entry.id = int32_t(app->appID);
            entry.param = window.index;
            auto* label = new String(window.label);
            if (labels.append(label)) {
                delete label;
                return;
            }
            entries.append(entry);
        }
    }
}

void appendLuaLinks(Frame* menu, int menuId)
{
    // Menu 0 is refused here, so a form whose menu is 0 gets no link.
    if (menuId < 1 || !menu)
        return;
    for (int p = 0; AppData* app = getApp(p); p++) {
        for (const AppForm& form : app->forms) {
            if (!form.index || form.menu != menuId)
                continue;
            if (menuId == MENU_MAIN)
                menu->addComponent(new LuaLink(form.label, app->appID, form.index,
                                               *Locale::get(MSG_APPLICATION), MAIN_LINK_ICON));
            else
                menu->addComponent(new LuaLink(form.label, app->appID, form.index, &Images::App));
        }
    }
}

void formItemChanged(int position, FormComponent* widget)
{
    // A callback may itself change a widget and so arrive here again; the flag drops that nested
    // notification instead of recursing.
    if (callbackDisabled || !formPtr)
        return;
    callbackDisabled = true;
    if (AppData* app = findApp(formPtr->appId))
        notify(app, formPtr->entry(position), widget);
    // This is reached even after a panic, because the recovery point in notify catches the jump.
    callbackDisabled = false;
}

void destroyCallback(int32_t ref)
{
    if (ref == NO_REF || !L)
        return;
    // luaL_unref runs outside a protected call, so an error in it would reach the panic handler,
    // which needs a recovery point to return to.
    underRecoveryPoint(3, [&] {
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
        return 0;
    });
}

const char* getTableOption(int32_t tableRef, int n)
{
    // Lua's LUA_NOREF and LUA_REFNIL are negative, so this test turns them away along with 0.
    if (tableRef <= 0 || n <= 0 || !L || luaState == DISABLED)
        return nullptr;
    lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
    if (!lua_istable(L, -1))
        return nullptr;
    return getTableOptionNext(n);
}

// Expects the table on top, or the table with the previous element above it. For {"A", "B"}, n = 1
// leaves table, "A"; n = 2 replaces "A" with "B"; n = 3 leaves nil and returns null. Stop at the
// first null: an element that is itself a table would be taken for the list next time.
const char* getTableOptionNext(int n)
{
    if (!L || luaState == DISABLED)
        return nullptr;
    // After the first read the previous element lies on top of the table.
    const int table = lua_istable(L, -1) ? -1 : -2;
    if (!lua_istable(L, table))
        return nullptr;
    // Popping the previous element ends the stack's hold on its text, so a caller must finish with
    // that pointer before asking for the next.
    if (table == -2)
        lua_pop(L, 1);
    // A metamethod of the table may run: in protected mode, so that its error only makes the
    // option missing, whether or not an application call is running.
    if (!lua_checkstack(L, 3))
        return nullptr;
    lua_pushcfunction(L, readElement);
    lua_pushvalue(L, -2);
    lua_pushinteger(L, n);
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
        lua_pop(L, 1);
        // Nil takes the error message's place, keeping the layout of table plus element that the
        // next call expects.
        lua_pushnil(L);
    }
    // The type is compared exactly because lua_tostring would also convert a number.
    return lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
}

// ---- the menu link -------------------------------------------------------------------------------

LuaLink::LuaLink(const String& label, uint32_t appId_, uint8_t formIndex_, const Image* image)
    : Link(label, nullptr, image), appId(appId_), formIndex(formIndex_)
{
}

LuaLink::LuaLink(const String& label, uint32_t appId_, uint8_t formIndex_, const String& caption,
                 int vectorIcon)
    : Link(label, caption, nullptr, VectorIcon(vectorIcon)), appId(appId_), formIndex(formIndex_)
{
}

LuaLink::~LuaLink()
{
}

void LuaLink::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    Link::printComponent(adapter, selected);
    // A row with a subtitle keeps the plain Link look, without the line and the tag.
    if (subtitle.length)
        return;
    const int height = fixedHeight < 0 ? componentHeight() : fixedHeight;
    Form::setColor(adapter, COLOR_PANEL);
    // The line lies on the row's last pixel row: a height of 40 puts it at y = 39.
    adapter->hLineOrdered(0, adapter->getClipWidth() - 1, height - 1);
    Current_Color = LINK_TAG_COLOUR;
    // The offset is measured to the left edge of the text: a width of 320 starts it at x = 290.
    adapter->string(adapter->getWidth() - LINK_TAG_RIGHT, LINK_TAG_Y, "App", Font::getFont(3));
}

bool LuaLink::buttonClicked(ButtonCode code, int repeat)
{
    if (code != KEY_ENTER)
        return Link::buttonClicked(code, repeat);
    // The new form receives the application's id and the form index, not a pointer to the AppForm.
    FormManager::instance()->addForm(new FormLuaApp(appId, formIndex, caption, 0), true);
    notifyChange();
    return true;
}

}  // namespace Lua
