// The `form` library: an application builds the screen of its registered form from rows and
// widgets, reads and writes their values, changes soft keys and the title, moves the focus and
// asks yes/no questions. Every function but `question` acts only on the running application's
// own open form and does nothing (no results) when there is none.

#include <algorithm>
#include <cstring>
#include <new>

#include <lauxlib.h>
#include <lua.h>

#include "gui/buttonbox.h"
#include "gui/fileselectbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/textbox.h"
#include "lua/formluaapp.h"
#include "lua/formluadebug.h"
#include "lua/luaengine.h"
#include "lua/luaforms.h"
#include "lua/lualibs.h"
#include "lua/luaselectbox.h"
#include "lua/luasystem.h"
#include "model/inputbox.h"
#include "model/model_switches.h"
#include "runtime/globals.h"

namespace Lua {

// True while a question's dialog is open; it makes a second question return -1 at once.
bool formDisabled = false;

namespace {

constexpr int MAX_CELLS = 8;
constexpr int MAX_DECIMALS = 6;
constexpr int MIN_STEP = -32768;
constexpr int MAX_STEP = 32767;
constexpr int MAX_TEXT_LENGTH = 63;  // the longest text the editing dialog takes
constexpr int MAX_PAGE = 128;
// Form units times 480 / 320 still fit a row's 16-bit width.
constexpr int MAX_FORM_UNITS = 21845;
constexpr int MAX_PADDING = 255;

// The running application's open form; null when no form is open or it is another
// application's. Raises when no application is running.
FormLuaApp* appForm(lua_State* L)
{
    // luaL_error does not return, so the application is known to exist below this test.
    const AppData* app = getCurrentApp();
    if (!app)
        luaL_error(L, "App not running!");
    return formPtr && formPtr->appId == app->appID ? formPtr : nullptr;
}

// Pins a number outside the range to the nearest limit and raises only when the argument is no
// integer: addRow(12) asks for 8 cells. The clamp works on Lua's wide integer, before the cast to
// int could cut bits off.
int checkInt(lua_State* L, int arg, lua_Integer min, lua_Integer max)
{
    return int(std::clamp(luaL_checkinteger(L, arg), min, max));
}

int checkInt(lua_State* L, int arg)
{
    return checkInt(L, arg, INT32_MIN, INT32_MAX);
}

// A callback argument: a registry reference to it when it is a function, else none.
int32_t callbackReference(lua_State* L, int arg)
{
    // Anything but a function, a missing argument included, quietly means no callback.
    if (!lua_isfunction(L, arg))
        return NO_REF;
    // luaL_ref pops the value it stores, so a copy is pushed and the argument stays in place. The
    // caller owns the reference and must hand it to a widget or release it.
    lua_pushvalue(L, arg);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// An adder's answer: the new entry's position, or nothing when the form is full (the callback
// reference then goes back).
int added(lua_State* L, int position, int32_t callback = NO_REF)
{
    // A negative position is the form's refusal: no widget took the callback, so its reference
    // would stay in the registry for good if it were not released here.
    if (position < 0) {
        destroyCallback(callback);
        return 0;
    }
    lua_pushinteger(L, position);
    return 1;
}

// The tail every adder with a callback shares: its properties at `propsArg`, its callback at
// `callbackArg` (taken after the properties, which may raise), then add(p, callback).
template<class Add> int addWithCallback(lua_State* L, int callbackArg, int propsArg, Add add)
{
    // If the properties raise an error, the jump out of this function happens before any callback
    // reference exists, so none is lost.
    LuaFormParams p;
    checkProperties(L, &p, propsArg);
    const int32_t callback = callbackReference(L, callbackArg);
    return added(L, add(p, callback), callback);
}

// ---- widget properties -----------------------------------------------------------------------------

enum class PropertyType : uint8_t { TEXT, INTEGER, BOOLEAN };

// One property name a script may use, the mask bit that records its presence, and how its value is
// read.
struct Property {
    const char* key;
    uint32_t given;
    PropertyType type;
};

// A new integer or boolean property needs a case in setField as well as a row here, or its value
// is dropped there. The label is the only text property, and readProperty stores it directly.
const Property PROPERTIES[] = {
    {"label", LuaFormParams::LABEL_GIVEN, PropertyType::TEXT},
    {"font", LuaFormParams::FONT_GIVEN, PropertyType::INTEGER},
    {"alignRight", LuaFormParams::ALIGN_GIVEN, PropertyType::BOOLEAN},
    {"enabled", LuaFormParams::ENABLED_GIVEN, PropertyType::BOOLEAN},
    {"visible", LuaFormParams::VISIBLE_GIVEN, PropertyType::BOOLEAN},
    {"width", LuaFormParams::WIDTH_GIVEN, PropertyType::INTEGER},
    {"height", LuaFormParams::HEIGHT_GIVEN, PropertyType::INTEGER},
    {"padding", LuaFormParams::PADDING_GIVEN, PropertyType::INTEGER},
};

// Raises the argument error of the property table for the value on top of the stack.
void propertyError(lua_State* L, int table, const char* key, const char* expected)
{
    // The name of the type is taken first, while the offending value is still on top of the stack.
    // luaL_argerror does not return.
    const char* got = luaL_typename(L, -1);
    luaL_argerror(L, table, lua_pushfstring(L, "property '%s': %s expected, got %s", key, expected, got));
}

// Accepts whatever Lua can convert exactly: 3, 3.0 and "3" all give 3, while 2.5 raises an error.
lua_Integer integerValue(lua_State* L, int table, const char* key)
{
    int isInteger = 0;
    const lua_Integer v = lua_tointegerx(L, -1, &isInteger);
    if (!isInteger)
        propertyError(L, table, key, "integer");
    return v;
}

// Integer properties use v and boolean ones use truth; the caller passes a dummy for the other.
void setField(LuaFormParams* p, uint32_t given, lua_Integer v, bool truth)
{
    switch (given) {
    case LuaFormParams::FONT_GIVEN:
        p->font = Font_Enum(uint32_t(v));
        break;
    case LuaFormParams::ALIGN_GIVEN:
        p->alignRight = truth;
        break;
    case LuaFormParams::ENABLED_GIVEN:
        p->enabled = truth;
        break;
    case LuaFormParams::VISIBLE_GIVEN:
        p->visible = truth;
        break;
    case LuaFormParams::WIDTH_GIVEN:
        // Negative sizes are kept, down to -21845, whereas padding below zero becomes 0.
        p->width = int32_t(std::clamp<lua_Integer>(v, -MAX_FORM_UNITS, MAX_FORM_UNITS));
        break;
    case LuaFormParams::HEIGHT_GIVEN:
        p->height = int32_t(std::clamp<lua_Integer>(v, -MAX_FORM_UNITS, MAX_FORM_UNITS));
        break;
    case LuaFormParams::PADDING_GIVEN:
        p->padding = int32_t(std::clamp<lua_Integer>(v, 0, MAX_PADDING));
        break;
    default:
        break;
    }
}

// The value on top of the stack for `key`; other keys are ignored.
void readProperty(lua_State* L, LuaFormParams* p, const char* key, int table, int labelSlot)
{
    for (const Property& property : PROPERTIES) {
        if (std::strcmp(key, property.key) != 0)
            continue;
        // The mask separates a value the script gave from a default, which is how setProperties
        // knows what to leave alone.
        p->mask |= property.given;
        switch (property.type) {
        case PropertyType::TEXT:
            // lua_isstring is true for numbers too, so a label of 42 is accepted and shown as
            // "42".
            if (!lua_isstring(L, -1)) {
                propertyError(L, table, key, "string");
                return;
            }
            // A number becomes text in a copy that the slot keeps alive for the caller.
            lua_pushvalue(L, -1);
            lua_tostring(L, -1);
            // Moves the converted copy into the slot reserved by checkProperties. The label
            // pointer stays valid only while that slot is on the stack, so whoever keeps the text
            // beyond the call must copy it.
            lua_replace(L, labelSlot);
            p->label = lua_tostring(L, labelSlot);
            break;
        case PropertyType::INTEGER:
            setField(p, property.given, integerValue(L, table, key), false);
            break;
        case PropertyType::BOOLEAN:
            setField(p, property.given, 0, lua_toboolean(L, -1) != 0);
            break;
        }
        return;
    }
}

}  // namespace

// Reads the property table at index into p, starting from defaults. With a table, one extra value
// remains on the stack to hold the label; without one, the stack is unchanged. Callers should
// therefore address their arguments from the bottom of the stack.
void checkProperties(lua_State* L, LuaFormParams* p, int index)
{
    *p = LuaFormParams();
    // Set before the table test, so a call without properties still gets a usable font.
    p->font = Font::getFont(0);
    if (!lua_istable(L, index))
        return;
    // A negative index would point at another value after the pushes below.
    index = lua_absindex(L, index);
    lua_pushnil(L);  // the label's slot, left on the stack
    const int labelSlot = lua_gettop(L);
    // lua_next starts from a nil key. Each round leaves key and value on the stack, and popping
    // only the value keeps the key for the next step.
    lua_pushnil(L);
    while (lua_next(L, index)) {
        // Only string keys name properties; reading another key as text would break the walk.
        if (lua_type(L, -2) == LUA_TSTRING)
            readProperty(L, p, lua_tostring(L, -2), index, labelSlot);
        lua_pop(L, 1);
    }
}

namespace {

// ---- adders ----------------------------------------------------------------------------------------

int addRow(lua_State* L)
{
    // As in the other adders, the form is looked up before the arguments are read, so without an
    // open form wrong arguments raise no error.
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    return added(L, form->addRow(checkInt(L, 1, 1, MAX_CELLS)));
}

int addSpacer(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // Width and height are pinned to the 16-bit signed range.
    const int width = checkInt(L, 1, INT16_MIN, INT16_MAX);
    const int height = checkInt(L, 2, INT16_MIN, INT16_MAX);
    return added(L, form->addSpacer(width, height));
}

int addLabel(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    LuaFormParams p;
    checkProperties(L, &p, 1);
    return added(L, form->addLabel(p));
}

int addIntbox(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // The four values are pinned to 32 bits, the decimals to 0 through 6 and the step to 16 bits.
    const int value = checkInt(L, 1);
    const int min = checkInt(L, 2);
    const int max = checkInt(L, 3);
    const int def = checkInt(L, 4);
    const int decimals = checkInt(L, 5, 0, MAX_DECIMALS);
    const int step = checkInt(L, 6, MIN_STEP, MAX_STEP);
    return addWithCallback(L, 7, 8, [&](const LuaFormParams& p, int32_t callback) {
        return form->addIntbox(value, min, max, def, decimals, step, callback, p);
    });
}

int addSelectbox(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // Checked here because the reference below is taken without a further look at the type.
    luaL_checktype(L, 1, LUA_TTABLE);
    const int index = checkInt(L, 2);
    const bool popup = lua_toboolean(L, 3) != 0;
    return addWithCallback(L, 4, 5, [&](const LuaFormParams& p, int32_t callback) {
        // The table's reference is taken inside the callback, after the properties were read, so
        // an error in them cannot leave it behind in the registry.
        lua_pushvalue(L, 1);
        return form->addSelectbox(luaL_ref(L, LUA_REGISTRYINDEX), index, popup, callback, p);
    });
}

int addTextbox(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // The text belongs to Lua and stays valid because the argument remains on the stack for the
    // whole call.
    const char* text = luaL_checkstring(L, 1);
    const int maxLength = checkInt(L, 2, 1, MAX_TEXT_LENGTH);
    return addWithCallback(L, 3, 4, [&](const LuaFormParams& p, int32_t callback) {
        return form->addTextbox(text, maxLength, callback, p);
    });
}

int addAudioFilebox(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    const char* fileName = luaL_checkstring(L, 1);
    return addWithCallback(L, 2, 3, [&](const LuaFormParams& p, int32_t callback) {
        return form->addAudiobox(fileName, callback, p);
    });
}

int addInputbox(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // Nil or nothing gives a box without an item. Other values must carry the switch metatable,
    // which is what makes the cast valid; luaL_checkudata raises otherwise.
    auto* item
        = lua_isnoneornil(L, 1) ? nullptr : static_cast<SwitchItem*>(luaL_checkudata(L, 1, SWITCH_METATABLE));
    const bool allowProportional = lua_toboolean(L, 2) != 0;
    return addWithCallback(L, 3, 4, [&](const LuaFormParams& p, int32_t callback) {
        return form->addInputbox(item, allowProportional, callback, p);
    });
}

int addLink(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // The callback comes first here, at argument 1, with the properties after it.
    return addWithCallback(
        L, 1, 2, [&](const LuaFormParams& p, int32_t callback) { return form->addLink(callback, p); });
}

int addCheckbox(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // Lua's truth rule applies: only false, nil or a missing argument leaves the box unchecked,
    // and the number 0 counts as true.
    const bool checked = lua_toboolean(L, 1) != 0;
    return addWithCallback(L, 2, 3, [&](const LuaFormParams& p, int32_t callback) {
        return form->addCheckbox(checked, callback, p);
    });
}

int addIcon(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    const char* name = luaL_checkstring(L, 1);
    LuaFormParams p;
    checkProperties(L, &p, 2);
    return added(L, form->addIcon(name, p));
}

// ---- values ----------------------------------------------------------------------------------------

// The entry at argument 1; raises "Item doesn't exist" for a position outside the list.
FormLuaApp::Entry& existingEntry(lua_State* L, FormLuaApp* form)
{
    // A position that exists but has no widget is treated like a missing one. luaL_error does not
    // return, so the dereference below is never reached with null.
    FormLuaApp::Entry* entry = form->entry(checkInt(L, 1));
    if (!entry || !entry->widget)
        luaL_error(L, "Item doesn't exist");
    return *entry;
}

void pushSwitchItem(lua_State* L, const SwitchItem& item);

int getValue(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // A missing argument raises an error, while an explicit nil returns no results, so a script
    // can pass a variable that was never set.
    luaL_checkany(L, 1);
    if (lua_isnil(L, 1))
        return 0;
    const FormLuaApp::Entry* entry = form->entry(checkInt(L, 1));
    // Unlike setValue, which raises, reading an unknown position simply gives no results.
    if (!entry)
        return 0;
    FormComponent* widget = entry->widget;
    // KIND_WIDE is a flag stored in the same byte as the kind and must be masked off before
    // comparing. The kind alone decides the casts below, so it has to match the widget's real
    // class.
    switch (entry->kind & ~FormLuaApp::KIND_WIDE) {
    case FormLuaApp::KIND_SELECTBOX:
        lua_pushinteger(L, static_cast<LuaSelectbox*>(widget)->current);
        return 1;
    case FormLuaApp::KIND_INTBOX:
        lua_pushinteger(L, static_cast<Intbox32*>(widget)->value);
        return 1;
    case FormLuaApp::KIND_CHECKBOX:
        // The box keeps no separate state: it is checked when it shows the confirm image. The
        // script gets the integer 1 or 0, not a boolean.
        lua_pushinteger(L, static_cast<Buttonbox*>(widget)->image == &Images::ConfirmSmall ? 1 : 0);
        return 1;
    case FormLuaApp::KIND_INPUTBOX:
        // The script receives its own copy, so a later change of the box does not alter it.
        pushSwitchItem(L, static_cast<Inputbox*>(widget)->item);
        return 1;
    case FormLuaApp::KIND_AUDIOBOX: {
        const char* name = static_cast<FileSelectbox*>(widget)->selectedValue();
        lua_pushstring(L, name ? name : "");
        return 1;
    }
    case FormLuaApp::KIND_TEXTBOX:
        lua_pushstring(L, static_cast<Textbox*>(widget)->text.text);
        return 1;
    default:
        return 0;
    }
}

void pushSwitchItem(lua_State* L, const SwitchItem& item)
{
    // Constructs the copy inside memory that Lua owns. The metatable set next is what lets
    // addInputbox and setValue accept the value again.
    new (lua_newuserdata(L, sizeof(SwitchItem))) SwitchItem(item);
    luaL_setmetatable(L, SWITCH_METATABLE);
}

void setInputValue(lua_State* L, Inputbox* box)
{
    // Nil or a missing value clears the box; otherwise the item is copied, and the box does not
    // depend on the script's userdata.
    if (lua_isnoneornil(L, 2))
        box->item.reset();
    else
        box->item = *static_cast<SwitchItem*>(luaL_checkudata(L, 2, SWITCH_METATABLE));
}

int setValue(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    const FormLuaApp::Entry& entry = existingEntry(L, form);
    FormComponent* widget = entry.widget;
    switch (entry.kind & ~FormLuaApp::KIND_WIDE) {
    case FormLuaApp::KIND_SELECTBOX:
        static_cast<LuaSelectbox*>(widget)->select(checkInt(L, 2));
        break;
    case FormLuaApp::KIND_INTBOX:
        // Tells the application when the value changed, unless this runs in the box's own callback.
        static_cast<Intbox32*>(widget)->setValue(checkInt(L, 2), true);
        break;
    case FormLuaApp::KIND_CHECKBOX:
        // Changes only the picture, which is also the state getValue reads.
        static_cast<Buttonbox*>(widget)->image
            = lua_toboolean(L, 2) ? &Images::ConfirmSmall : &Images::RejectSmall;
        break;
    case FormLuaApp::KIND_INPUTBOX:
        setInputValue(L, static_cast<Inputbox*>(widget));
        break;
    case FormLuaApp::KIND_AUDIOBOX:
        form->selectAudioFile(static_cast<FileSelectbox*>(widget), luaL_checkstring(L, 2));
        break;
    case FormLuaApp::KIND_TEXTBOX:
        static_cast<Textbox*>(widget)->text.assign(luaL_checkstring(L, 2));
        break;
    // Kinds without a value, such as labels and links, ignore the call.
    default:
        break;
    }
    return 0;
}

// The texts and alignments setProperties changes, by kind.
void applyKindProperties(uint8_t kind, FormComponent* widget, const LuaFormParams& p)
{
    // Both conditions come from the mask, so a property the script did not name leaves the
    // widget's current text or alignment as it is.
    const bool label = (p.mask & LuaFormParams::LABEL_GIVEN) && p.label;
    const bool align = (p.mask & LuaFormParams::ALIGN_GIVEN) != 0;
    switch (kind) {
    case FormLuaApp::KIND_LABEL: {
        auto* l = static_cast<Label*>(widget);
        if (label)
            l->text.assign(p.label);
        if (align)
            l->alignment = p.alignRight ? Label::ALIGN_RIGHT : Label::ALIGN_LEFT;
        break;
    }
    case FormLuaApp::KIND_LINK: {
        auto* link = static_cast<LinkSmall*>(widget);
        if (label) {
            link->text.assign(p.label);
            link->checkLinks();
        }
        // Sets or clears just the alignment bit and keeps the link's other flags.
        if (align)
            link->flags = uint8_t(p.alignRight ? link->flags | LinkSmall::FLAG_RIGHT
                                               : link->flags & ~LinkSmall::FLAG_RIGHT);
        break;
    }
    case FormLuaApp::KIND_SELECTBOX:
        if (align)
            static_cast<LuaSelectbox*>(widget)->setAlignment(p.alignRight != 0);
        break;
    case FormLuaApp::KIND_INTBOX:
        // For this kind the label is the text appended to the number, not a caption.
        if (label)
            static_cast<Intbox32*>(widget)->setToAppend(p.label);
        break;
    default:
        break;
    }
}

int setProperties(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    const FormLuaApp::Entry& entry = existingEntry(L, form);
    const uint8_t kind = entry.kind & ~FormLuaApp::KIND_WIDE;
    LuaFormParams p;
    // The whole table is read and checked before the widget is touched, so a property of the wrong
    // type raises an error with nothing changed. Font, size and padding are read too, but only
    // visibility, focus, label and alignment are applied here.
    checkProperties(L, &p, 2);
    if (p.mask & LuaFormParams::VISIBLE_GIVEN)
        entry.widget->setVisible(p.visible != 0);
    // Labels, spacers and rows never take the focus.
    const bool focusable
        = kind != FormLuaApp::KIND_LABEL && kind != FormLuaApp::KIND_SPACER && kind != FormLuaApp::KIND_ROW;
    if ((p.mask & LuaFormParams::ENABLED_GIVEN) && focusable)
        entry.widget->disableFocus(!p.enabled);
    applyKindProperties(kind, entry.widget, p);
    return 0;
}

// ---- soft keys, focus, life ------------------------------------------------------------------------

int setButton(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    const int key = checkInt(L, 1);
    const char* text = luaL_checkstring(L, 2);
    // A button set without a state is disabled. The form decides whether the key is valid: a
    // negative answer gives the script no result, any other gives 1.
    const int state = int(
        std::clamp<lua_Integer>(luaL_optinteger(L, 3, FormLuaApp::BUTTON_DISABLED), INT32_MIN, INT32_MAX));
    if (form->setButton(key, text, state) < 0)
        return 0;
    lua_pushinteger(L, 1);
    return 1;
}

int getButton(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // Stays null unless the form fills it in, which is how a key without a button is told apart;
    // the script then gets no results.
    const char* text = nullptr;
    uint8_t state = 0;
    form->getButton(checkInt(L, 1), &text, &state);
    if (!text)
        return 0;
    lua_pushstring(L, text);
    lua_pushinteger(L, state);
    return 2;
}

int getActiveForm(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    lua_pushinteger(L, form->formIndex);
    return 1;
}

int getFocusedRow(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // Scripts count rows from 1 while focusedIndex starts at 0, so index 2 is reported as 3 and 0
    // means that nothing has the focus.
    lua_pushinteger(L, form->focusedIndex < 0 ? 0 : form->focusedIndex + 1);
    return 1;
}

int setFocusedRow(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // Turns the script's row back into an index: row 3 becomes 2. The argument is pinned to 16
    // bits first.
    focusNearest(form, checkInt(L, 1, INT16_MIN, INT16_MAX) - 1);
    return 0;
}

int closeForm(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // A screen opened over the form (the console, a question) is not the application's to close:
    // the form then closes itself once it is on top again. A form no longer stacked is closing
    // already (its close callback runs): a request now would close the screen below it.
    int at = -1;
    for (unsigned i = 0; i < formVec.count; i++)
        if (formVec.data[i] == form)
            at = int(i);
    if (at < 0)
        return 0;
    // With three forms stacked and this one at index 1, another lies above it and only the request
    // is recorded. At index 2 it is on top, and removeForm can be called directly.
    if (unsigned(at) + 1 < formVec.count)
        form->closeRequest = 1;
    else
        Form::removeForm();
    return 0;
}

int reinit(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // The page defaults to 1 and is held between 1 and 128, so the cast to eight bits loses
    // nothing.
    form->reinit(uint8_t(std::clamp<lua_Integer>(luaL_optinteger(L, 1, 1), 1, MAX_PAGE)));
    return 0;
}

int preventDefault(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    // Only leaves a mark on the form; nothing happens until the form's own code looks at it.
    if (form)
        form->preventDefault = 1;
    return 0;
}

int waitForRelease(lua_State* L)
{
    // The flag belongs to the form manager, not the form, so it is set only when the running
    // application's form is open.
    if (appForm(L))
        FormManager::instance()->ignoreHeldKey = 1;
    return 0;
}

int16_t milliseconds16(lua_Integer ms)
{
    // Keeps the low 16 bits and reads them as signed: 5000 stays 5000, and 40000 becomes -25536.
    return int16_t(uint16_t(uint64_t(ms) & 0xFFFF));
}

int question(lua_State* L)
{
    // Tested before the arguments are read, so a nested question returns -1 even when its
    // arguments are wrong.
    if (formDisabled) {
        lua_pushinteger(L, -1);
        return 1;
    }
    // The title is required; the two text lines default to empty, and the timeout and key delay to
    // 0.
    const char* titleText = luaL_checkstring(L, 1);
    const char* text1 = luaL_optstring(L, 2, "");
    const char* text2 = luaL_optstring(L, 3, "");
    const int16_t timeout = milliseconds16(luaL_optinteger(L, 4, 0));
    const bool okOnly = lua_toboolean(L, 5) != 0;
    const int16_t keyDelay = milliseconds16(luaL_optinteger(L, 6, 0));
    // Made once every argument is read: an argument error jumps over their destructors.
    String title(titleText);
    String line1(text1);
    String line2(text2);
    // The dialog's loop runs inside this call: the engine's reload waits, and a second question
    // asked meanwhile (from the application's loop) gets -1.
    formDisabled = true;
    FormManager* manager = FormManager::instance();
    const ResultCode shown
        = manager->addForm(new FormYesNo(&title, &line1, &line2, timeout, okOnly, keyDelay), true);
    // Cleared whether or not the dialog could be shown, so that later questions are not refused.
    formDisabled = false;
    // The script gets -1 when the dialog could not be shown, 1 when it ended with a nonzero return
    // value and 0 otherwise.
    lua_pushinteger(L, shown != 0 ? -1 : manager->returnValue != 0 ? 1 : 0);
    return 1;
}

int setTitle(lua_State* L)
{
    FormLuaApp* form = appForm(L);
    if (!form)
        return 0;
    // The title must be a string or a number, otherwise an error is raised; the script gets true
    // once it is set.
    form->setTitleText(luaL_checkstring(L, 1));
    lua_pushboolean(L, 1);
    return 1;
}

}  // namespace

// The names scripts use; closeForm appears as "close". luaL_newlib reads the entries up to the
// null pair, which must stay last.
const luaL_Reg formlib[] = {
    {"addRow", addRow},
    {"addSpacer", addSpacer},
    {"addLabel", addLabel},
    {"addIntbox", addIntbox},
    {"addSelectbox", addSelectbox},
    {"addTextbox", addTextbox},
    {"addAudioFilebox", addAudioFilebox},
    {"addInputbox", addInputbox},
    {"addLink", addLink},
    {"addCheckbox", addCheckbox},
    {"getValue", getValue},
    {"setValue", setValue},
    {"setProperties", setProperties},
    {"setButton", setButton},
    {"getButton", getButton},
    {"getActiveForm", getActiveForm},
    {"getFocusedRow", getFocusedRow},
    {"setFocusedRow", setFocusedRow},
    {"close", closeForm},
    {"reinit", reinit},
    {"preventDefault", preventDefault},
    {"waitForRelease", waitForRelease},
    {"question", question},
    {"addIcon", addIcon},
    {"setTitle", setTitle},
    {nullptr, nullptr},
};

// Opening the library also drops the immediate form and allows questions again, so a new Lua state
// does not inherit either from the one before. The library table is left on the stack as the
// result.
int luaopen_form(lua_State* L)
{
    luaL_checkversion(L);
    resetImmediateForm();
    formDisabled = false;
    luaL_newlib(L, formlib);
    return 1;
}

}  // namespace Lua
