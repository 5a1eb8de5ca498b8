// An application's form through the real form manager: the application registers form 1; its
// init builds widgets through small test functions that call the form's adders (the form library
// itself comes later), and its callbacks note what they receive in the global `log`.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lauxlib.h>
#include <lua.h>

#include "formharness.h"
#include "gui/buttonbox.h"
#include "gui/fileselectbox.h"
#include "gui/formmanager.h"
#include "gui/intbox32.h"
#include "gui/row.h"
#include "lua/formluaapp.h"
#include "lua/formluadebug.h"
#include "lua/luaengine.h"
#include "lua/luaforms.h"
#include "luaprobe.h"
#include "luascreen_fixture.h"
#include "model/config.h"
#include "runtime/sdram_allocator.h"
#include "screentext.h"
#include "telemetry/devicestruct.h"

namespace test_formluaapp {

using formharness::Harness;

FormLuaApp& form()
{
    return *Lua::formPtr;
}

int32_t callbackArg(lua_State* L, int index)
{
    if (!lua_isfunction(L, index))
        return Lua::NO_REF;
    lua_pushvalue(L, index);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaFormParams params(lua_State* L, int labelAt, int widthAt)
{
    LuaFormParams p;
    p.label = lua_isstring(L, labelAt) ? lua_tostring(L, labelAt) : nullptr;
    p.width = int32_t(luaL_optinteger(L, widthAt, -1));
    return p;
}

// The test's stand-ins for the form library, each answering what the adder answered.
int tRow(lua_State* L)
{
    lua_pushinteger(L, form().addRow(int(luaL_checkinteger(L, 1))));
    return 1;
}
int tLabel(lua_State* L)
{
    lua_pushinteger(L, form().addLabel(params(L, 1, 2)));
    return 1;
}
int tSpacer(lua_State* L)
{
    lua_pushinteger(L, form().addSpacer(int(luaL_checkinteger(L, 1)), int(luaL_checkinteger(L, 2))));
    return 1;
}
int tCheck(lua_State* L)
{
    lua_pushinteger(L, form().addCheckbox(lua_toboolean(L, 1), callbackArg(L, 2), LuaFormParams()));
    return 1;
}
int tInt(lua_State* L)
{
    int a[6];
    for (int i = 0; i < 6; i++)
        a[i] = int(luaL_checkinteger(L, i + 1));
    lua_pushinteger(L,
                    form().addIntbox(a[0], a[1], a[2], a[3], a[4], a[5], callbackArg(L, 7), LuaFormParams()));
    return 1;
}
int tAudio(lua_State* L)
{
    lua_pushinteger(L, form().addAudiobox(luaL_checkstring(L, 1), Lua::NO_REF, LuaFormParams()));
    return 1;
}
int tButton(lua_State* L)
{
    lua_pushinteger(
        L,
        form().setButton(int(luaL_checkinteger(L, 1)), luaL_checkstring(L, 2), int(luaL_checkinteger(L, 3))));
    return 1;
}
int tReinit(lua_State* L)
{
    form().reinit(uint8_t(luaL_checkinteger(L, 1)));
    return 0;
}
int tPrevent(lua_State*)
{
    form().preventDefault = 1;
    return 0;
}

class AppForm : public luascreen_fixture::LuaScreenTest {
protected:
    uint32_t id = 0;

    // An application whose form 1 has the given callbacks (Lua expressions, "nil" for none).
    void start(const std::string& init, const std::string& key = "nil", const std::string& print = "nil",
               const std::string& close = "nil")
    {
        luaprobe::writeApp("form.lua",
                           "log = '' return { init = function() system.registerForm(1, MENU_APPS, 'Tuning', "
                               + init + ", " + key + ", " + print + ", " + close + ") end }");
        id = luaprobe::list(config.model, "form.lua");
        Lua::loadApps(&config.model.lua, false);
        for (auto [name, f] : {std::pair{"tRow", tRow},
                               {"tLabel", tLabel},
                               {"tSpacer", tSpacer},
                               {"tCheck", tCheck},
                               {"tInt", tInt},
                               {"tAudio", tAudio},
                               {"tButton", tButton},
                               {"tReinit", tReinit},
                               {"tPrevent", tPrevent}})
            lua_register(Lua::L, name, f);
        Lua::runStep(Lua::APP_INIT, 1);
    }
    FormLuaApp* open(uint32_t value = 0)
    {
        String title("Tuning");
        return new FormLuaApp(id, 1, title, value);
    }
    // Runs the form with the key script already pressed; true when it closed within the ticks.
    bool run(FormLuaApp* f, int ticks)
    {
        const uint32_t serial = FormManager::instance()->formsOpened + 1;
        h.run(f, ticks);
        return Harness::openForm(serial) == nullptr;
    }
};

TEST_F(AppForm, RowsTakeTheirCellsAndWidthsInFormUnits)
{
    start("function(page, v) log = page .. ':' .. v"
          " rows = {tRow(2), tLabel('a', 160), tLabel('b'), tLabel('c'), tRow(3), tSpacer(100, 10)} end");
    FormLuaApp* f = open(42);
    EXPECT_EQ(log(), "1:42");
    ASSERT_EQ(f->entries.count, 6u);
    // Row 1 holds a and b; c stands alone on the form; the second row holds the spacer.
    auto* row = static_cast<Row*>(f->entries.data[0].widget);
    EXPECT_EQ(row->childCount, 2);
    EXPECT_EQ(row->children[0], f->entries.data[1].widget);
    EXPECT_EQ(row->columnWidths[0], 240);
    EXPECT_EQ(row->columnWidths[1], -1);
    EXPECT_EQ(f->entries.data[3].widget->parent, f);
    auto* second = static_cast<Row*>(f->entries.data[4].widget);
    EXPECT_EQ(second->columnWidths[0], 100);  // a spacer's width is in pixels
    EXPECT_EQ(f->children.count, 3u);
    delete f;
}

TEST_F(AppForm, TheEntryListHoldsTwoHundred)
{
    start("function() for i = 1, 200 do tLabel('x') end last = tLabel('y') end");
    FormLuaApp* f = open();
    lua_getglobal(Lua::L, "last");
    EXPECT_EQ(lua_tointeger(Lua::L, -1), -1);
    lua_pop(Lua::L, 1);
    EXPECT_EQ(f->entries.count, 200u);
    delete f;
}

TEST_F(AppForm, SoftKeysTakeShortTextsAndBuiltInImages)
{
    start("function() end");
    FormLuaApp* f = open();
    const char* text = nullptr;
    uint8_t state = 0;
    f->getButton(5, &text, &state);
    EXPECT_STREQ(text, "");  // the key shows "Ok" but its own label is empty
    EXPECT_EQ(state, FormLuaApp::BUTTON_ENABLED);
    struct Case {
        int key;
        const char* text;
        int state;
        int result;
        int32_t type;
        const char* read;  // what getButton gives, null for none
        uint8_t readState;
    };
    const Case cases[] = {
        {1, "Seven77", 1, 1, SOFTKEY_TEXT_ALT, "Seven77", 1},
        {1, "Eight888", 1, -1, SOFTKEY_TEXT_ALT, "Seven77", 1},  // refused: the old text stays
        {3, "Off", 0, 1, SOFTKEY_TEXT, "Off", 0},
        {4, "Hi", 2, 1, SOFTKEY_TEXT_EDIT, "Hi", 2},
        {2, ":sndOn", 2, 1, SOFTKEY_ICON_EDIT, nullptr, 3},
        {2, ":sndOn", 1, 1, SOFTKEY_ICON_ALT, nullptr, 3},
        {4, "Gone", 7, 1, SOFTKEY_EMPTY, nullptr, 3},
        {6, "X", 1, -1, SOFTKEY_EMPTY, nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + c.text);
        EXPECT_EQ(f->setButton(c.key, c.text, c.state), c.result);
        if (c.key <= 5) {
            EXPECT_EQ(f->softButtons[c.key - 1].type, c.type);
        }
        f->getButton(c.key, &text, &state);
        if (c.read)
            EXPECT_STREQ(text, c.read);
        else
            EXPECT_EQ(text, nullptr);
        EXPECT_EQ(state, c.readState);
    }
    EXPECT_EQ(f->setTitleText(std::string(64, 't').c_str()), -1);
    EXPECT_STREQ(f->titleText.text, "Tuning");
    delete f;
}

TEST_F(AppForm, NumberBoxesClampIntoSixteenBitsOrKeepWideRanges)
{
    start("function() tInt(50, 0, 100, 200, 1, 5) tInt(5, 0, 100000, 200, 0, 1) tInt(9, 10, 3, 0, 0, 1) end");
    FormLuaApp* f = open();
    ASSERT_EQ(f->entries.count, 3u);
    struct Case {
        uint8_t kind;
        int value, min, max, def;
    };
    const Case cases[] = {
        {FormLuaApp::KIND_INTBOX, 50, 0, 100, 100},
        {FormLuaApp::KIND_INTBOX | FormLuaApp::KIND_WIDE, 5, 0, 100000, 200},
        {FormLuaApp::KIND_INTBOX, 3, 3, 3, 3},  // min above max comes down to it
    };
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        auto* box = static_cast<Intbox32*>(f->entries.data[i].widget);
        EXPECT_EQ(f->entries.data[i].kind, cases[i].kind);
        EXPECT_EQ(box->value, cases[i].value);
        EXPECT_EQ(box->min, cases[i].min);
        EXPECT_EQ(box->max, cases[i].max);
        EXPECT_EQ(box->defaultValue, cases[i].def);
    }
    EXPECT_EQ(static_cast<Intbox32*>(f->entries.data[0].widget)->decimals(), 1);
    delete f;
}

TEST_F(AppForm, CheckBoxesReportTheStateBeforeThePressOnlyInsideARow)
{
    start("function() tRow(1) tCheck(true, function(on) log = log .. 'row ' .. tostring(on) .. ';' end)"
          " tCheck(false, function(on) log = log .. 'alone;' end) end");
    h.press(KEY_ENTER, 100, 40);  // the row's only box
    h.press(KEY_ENTER, 300, 40);  // again: every press reports
    h.press(KEY_ENTER, 500, 40);
    h.press(KEY_ESC, 700, 40);  // out of the row
    h.press(KEY_UP, 900, 40);   // the box on its own
    h.press(KEY_ENTER, 1100, 40);
    h.press(KEY_ESC, 1300, 40);
    EXPECT_TRUE(run(open(), 200));
    EXPECT_EQ(log(), "row true;row true;row true;");
}

TEST_F(AppForm, KeysReachTheApplicationThenTheDefaultHandling)
{
    // Esc closes and runs the close callback; with preventDefault the form stays; Menu opens the
    // console, after which the form is still open.
    start("function() end",
          "function(k) log = log .. 'key ' .. k .. ';' if k == 32 and not escaped then"
          " escaped = true tPrevent() end end",
          "nil", "function() log = log .. 'close;' end");
    std::vector<std::string> seen;
    h.onPause = [&] {
        Form* top = Harness::top();
        const std::string kind = dynamic_cast<FormLuaDebug*>(top) ? "console"
            : dynamic_cast<FormLuaApp*>(top)                      ? "app"
                                                                  : "";
        if (seen.empty() || seen.back() != kind)
            seen.push_back(kind);
    };
    h.press(KEY_ESC, 100, 40);
    h.press(KEY_MENU, 300, 40);
    h.press(KEY_5, 600, 40);  // closes the console
    h.press(KEY_ESC, 900, 40);
    EXPECT_TRUE(run(open(), 200));
    EXPECT_EQ(seen, (std::vector<std::string>{"app", "console", "app"}));
    // The releases reach the application too (KEY_RELEASED as a signed 32-bit integer).
    EXPECT_EQ(log(), "key 32;key -2147483648;key 128;key -2147483648;key 32;close;");
}

TEST_F(AppForm, ReinitRebuildsWithThePageAndKeepsTheFocusedRow)
{
    start("function(page) log = log .. 'init ' .. page .. ';' for i = 1, 4 do tRow(1) tCheck(false) end end",
          "function(k) if k == 1 then tReinit(3) end end");
    FormLuaApp* f = open();
    int focusedAfter = -1;
    h.press(KEY_UP, 100, 40);
    h.press(KEY_UP, 300, 40);
    h.press(KEY_1, 500, 40);
    int focusedBefore = -1;
    h.onPause = [&] {
        if (h.now() > 450 && h.now() < 500)
            focusedBefore = f->focusedIndex;
        if (h.now() > 800 && focusedAfter < 0) {
            focusedAfter = f->focusedIndex;
            h.stop();
        }
    };
    h.run(f, 100);
    EXPECT_EQ(log(), "init 1;init 3;");
    EXPECT_EQ(focusedBefore, 2);
    EXPECT_EQ(focusedAfter, focusedBefore);
}

TEST_F(AppForm, APrintErrorBringsTheConsoleAndClosingItClosesTheForm)
{
    start("function() end", "nil",
          "function(w, h) log = log .. w .. 'x' .. h .. ';' if #log > 20 then error('bad') end end");
    std::vector<std::string> seen;
    uint32_t consoleAt = 0;
    h.onPause = [&] {
        Form* top = Harness::top();
        if (dynamic_cast<FormLuaDebug*>(top) && !consoleAt) {
            consoleAt = h.now();
            h.pressNext(KEY_5, 40);
        }
    };
    EXPECT_TRUE(run(open(), 300));
    // The form's content area is 460 pixels wide: 320 units.
    EXPECT_EQ(log().substr(0, 4), "320x");
    EXPECT_GT(consoleAt, 0u);
    EXPECT_EQ(Lua::getApp(0)->status, Lua::APP_ERROR);
    EXPECT_TRUE(Lua::isErrorLine(Lua::CONSOLE_LINES - 2));
}

// The console of the error path can reload the applications: the form then belongs to a state
// that is gone, and must neither call the new one's close callback nor free its references there.
TEST_F(AppForm, AReloadFromTheErrorConsoleLeavesTheNewStateAlone)
{
    start("function() if tRow then tRow(1) tCheck(false, function() end) end end", "nil",
          "function() if tRow then error('bad') end end", "function() log = log .. 'close;' end");
    Lua::setMenuReset(nullptr);
    bool reloaded = false;
    h.onPause = [&] {
        if (!reloaded && dynamic_cast<FormLuaDebug*>(Harness::top())) {
            reloaded = true;
            h.pressNext(KEY_3, 40);
            h.press(KEY_ENTER, h.now() + 200, 40);  // yes
            h.press(KEY_5, h.now() + 400, 40);
        }
    };
    EXPECT_TRUE(run(open(), 300));
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(log(), "");
    // The new state's own form still opens and closes with its own callbacks.
    h.onPause = nullptr;
    h.press(KEY_ESC, h.now() + 100, 40);
    EXPECT_TRUE(run(open(), 100));
    EXPECT_EQ(log(), "close;");
    FormManager::instance()->returnHome = 0;
}

TEST_F(AppForm, AnAudioBoxWithAnUnknownNameSelectsTheFirstEntry)
{
    start("function() tAudio('nothere.wav') end");
    FormLuaApp* f = open();
    ASSERT_EQ(f->entries.count, 1u);
    EXPECT_STREQ(static_cast<FileSelectbox*>(f->entries.data[0].widget)->selectedValue(), "...");
    delete f;
}

TEST_F(AppForm, AFormWhoseApplicationIsGoneShowsTheConsoleAndCloses)
{
    start("function() end");
    Lua::getApp(0)->forms[0].index = 0;  // unregistered
    int consoles = 0;
    h.onPause = [&] {
        if (dynamic_cast<FormLuaDebug*>(Harness::top())) {
            consoles++;
            Form::removeForm();
        }
    };
    EXPECT_TRUE(run(open(), 100));
    EXPECT_EQ(consoles, 1);
}

TEST_F(AppForm, AnEngineCloseWhileTheFormIsOpenClosesItWithoutCallingTheOldState)
{
    start("function() tRow(1) tCheck(false, function() end) end", "nil", "nil",
          "function() log = 'closed' end");
    bool closedEngine = false;
    h.onPause = [&] {
        if (!closedEngine && h.now() > 200) {
            closedEngine = true;
            Lua::close();
        }
    };
    EXPECT_TRUE(run(open(), 100));
    EXPECT_EQ(Lua::formPtr, nullptr);
    EXPECT_FALSE(Lua::isActive());
}

// A device whose application has a form of its own, for the device explorer to open.
void placeDeviceApp()
{
    luaprobe::writeApp("Dev.lua",
                       "return { init = function() system.registerForm(1, MENU_SYSTEM, 'Dev',"
                       " function() form.addLabel({label = 'dev'}) end) end }");
    deviceSettings.reset(true);
    deviceSettings.addDevice(0x00C1, 0, 5, 0, 0, 1, 0, "Dev", 1, 2, 0);
    deviceSettings.devices.data[0].state = DEVICE_ACTIVE;
}

// A screen the form opens (the device explorer) opens a device's application form over it: once
// that one and the explorer have closed, the first form's widgets reach its application again.
TEST_F(AppForm, AFormOpenedOverAnotherHandsTheLibraryBackWhenItCloses)
{
    placeDeviceApp();
    start("function() form.addRow(1) form.addCheckbox(false, function() log = log .. 'checked;' end) end",
          "function(k) if k == KEY_1 then system.openExternal(':devExplorer') end end");
    FormLuaApp* f = open();
    bool deviceFormSeen = false;
    h.onPause = [&] {
        auto* top = dynamic_cast<FormLuaApp*>(Harness::top());
        deviceFormSeen = deviceFormSeen || (top && top != f);
    };
    h.press(KEY_ENTER, 200, 40);   // the check box
    h.press(KEY_1, 400, 40);       // the explorer
    h.press(KEY_ENTER, 1000, 40);  // the device's application form
    h.press(KEY_ESC, 1600, 40);
    h.press(KEY_ESC, 2000, 40);  // the explorer closes
    h.press(KEY_ENTER, 2600, 40);
    h.press(KEY_ESC, 3000, 40);
    EXPECT_TRUE(run(f, 250));
    EXPECT_TRUE(deviceFormSeen);
    EXPECT_EQ(log(), "checked;checked;");
}

// The desktop's reload while the device's form is open over the first: both ran in the state that
// is gone, so both close by themselves, and neither calls into the new state.
TEST_F(AppForm, AReloadClosesEveryOpenApplicationForm)
{
    placeDeviceApp();
    start("function() form.addRow(1) form.addCheckbox(false, function() log = log .. 'checked;' end) end",
          "function(k) if k == KEY_1 then system.openExternal(':devExplorer') end end", "nil",
          "function() log = log .. 'close;' end");
    FormLuaApp* f = open();
    bool reloaded = false;
    h.onPause = [&] {
        auto* top = dynamic_cast<FormLuaApp*>(Harness::top());
        if (top && top != f && !reloaded) {
            reloaded = true;
            Lua::setReloadRequest();
        }
    };
    h.press(KEY_1, 200, 40);      // the explorer
    h.press(KEY_ENTER, 800, 40);  // the device's application form
    h.press(KEY_ESC, 1600, 40);   // the explorer, once the device's form has closed
    h.press(KEY_ENTER, 2000, 40);
    EXPECT_TRUE(run(f, 150));
    EXPECT_TRUE(reloaded);
    EXPECT_TRUE(Lua::isActive());
    EXPECT_EQ(log(), "");
}

}  // namespace test_formluaapp
