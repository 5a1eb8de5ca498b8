#pragma once
// The engine's side of the applications' forms and telemetry windows: finding a registered form,
// running its init, key, print and close callbacks, telling the application a widget changed,
// reading option lists from Lua tables, and the menu links that open registered forms.
// Applications draw in units of a 334 x 334 screen (lua/luaunits.h).

#include <cstdint>

#include <lauxlib.h>

#include "gui/link.h"
#include "lua/luaapps.h"
#include "lua/luaunits.h"

class DisplayAdapter;
class FormComponent;
class FormLuaApp;
struct LuaFormParams;
struct lua_State;

namespace Lua {

// The application form the form library addresses; null when none is active.
extern FormLuaApp* formPtr;
void enableForm(FormLuaApp* form);
void disableForm();
// Set while the engine closes or a question is open: form.question then answers -1 at once.
extern bool formDisabled;

// The form library's functions, and its reader of a widget's property table at `index` (the
// defaults when it is no table; keys that are not strings are ignored). A label read from the
// table stays valid while the caller's stack is not popped below it.
extern const luaL_Reg formlib[];
void checkProperties(lua_State* L, LuaFormParams* p, int index);

// The immediate form forgotten: no application's, no callbacks, no label.
void resetImmediateForm();

// Form 1 or 2 of the application, or the immediate form (index 0) of immediateAppID; null when
// it is not registered. `position` gets the application's place in luaScriptData, -1 for none.
AppForm* getForm(uint32_t appId, uint8_t formIndex, int& position);

// The form callbacks: 1 when the form is not found, 3 when Lua got disabled, else 0 (also when
// the callback failed: the application's status tells).
int runInitForm(uint32_t appId, uint8_t formIndex, uint8_t page, uint32_t value);
int runKeypressed(uint32_t appId, uint8_t formIndex, uint32_t key);
int runCloseForm(uint32_t appId, uint8_t formIndex);
int runPrintForm(uint32_t appId, uint8_t formIndex, DisplayAdapter* area);

// The change handler of every application widget: `position` is the widget's entry in the
// active form. Calls the entry's callback with the widget's value.
void formItemChanged(int position, FormComponent* widget);
// Releases a registry reference (none for NO_REF).
void destroyCallback(int32_t ref);

// Element n of the Lua array tableRef as text, null when it is no string. The table and the
// element stay on the stack for getTableOptionNext; the caller empties it (clearStack).
const char* getTableOption(int32_t tableRef, int n);
const char* getTableOptionNext(int n);

// The engine closes: the open application form closes at its next chance, without calling
// into the old state again.
void closeOpenForm();

// A menu row opening an application form.
class LuaLink : public Link {
public:
    uint32_t appId;
    uint8_t formIndex;

    LuaLink(const String& label, uint32_t appId, uint8_t formIndex, const Image* image);
    LuaLink(const String& label, uint32_t appId, uint8_t formIndex, const String& caption, int vectorIcon);
    ~LuaLink() override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    bool buttonClicked(ButtonCode code, int repeat) override;
};

}  // namespace Lua
