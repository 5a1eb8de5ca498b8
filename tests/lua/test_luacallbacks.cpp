// Stored application functions called with typed arguments, and the applications' columns of
// the telemetry log written into a real file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cwdfiles.h"
#include "lua/luaengine.h"
#include "luaengine_fixture.h"
#include "runtime/ioc.h"

namespace test_luacallbacks {

using luaengine_fixture::EngineTest;

// Calls stored Lua functions with arguments of several types and writes application log variables
// to a real file, comparing exact text in both cases. The first fixture keeps a reference to a
// function that puts the types and values it receives into the Lua global seen, which the tests
// read back. The second adds columns whose values come from small Lua bodies, saves them through
// one String buffer, and closes the file before reading it.
const char* const RECORDER
    = "return { init = function() end,"
      " record = function(...) local t = {} for i = 1, select('#', ...) do"
      " local v = select(i, ...) t[#t + 1] = type(v) .. ':' .. tostring(v):gsub('\\0', '<0>') end"
      " seen = table.concat(t, ' ') end }";

class LuaCallbacks : public EngineTest {
protected:
    uint32_t id = 0;
    // Registry key of the recorder function, NO_REF until SetUp has stored it.
    int recordRef = Lua::NO_REF;

    void SetUp() override
    {
        EngineTest::SetUp();
        id = app("rec.lua", RECORDER);
        ASSERT_EQ(Lua::loadApps(&list, false), 0);
        // The function the application hands on later, as a library would keep it.
        ASSERT_EQ(luaL_dostring(Lua::L, "return (loadfile('./Apps/rec.lua')()).record"), LUA_OK);
        recordRef = luaL_ref(Lua::L, LUA_REGISTRYINDEX);
    }
};

// Argument pusher for runLuaCb: the returned 2 is the number of values it left on the stack.
int pushTwo(lua_State* L)
{
    lua_pushstring(L, "x");
    lua_pushinteger(L, 7);
    return 2;
}

TEST_F(LuaCallbacks, FormatsPushTheirArguments)
{
    // S takes a pointer and a length, so the zero byte inside the text survives; b turns the int 1
    // into a boolean.
    EXPECT_EQ(Lua::runLuaCb(id, recordRef, "Sb", "a\0b", 3, 1), 0);
    EXPECT_EQ(global("seen"), "string:a<0>b boolean:true");
    // The ? uses up no argument and pushes nothing: five format characters give four values.
    EXPECT_EQ(Lua::runLuaCb(id, recordRef, "dif?s", -3, 4, 0.5, "txt"), 0);
    EXPECT_EQ(global("seen"), "number:-3 number:4 number:0.5 string:txt");
    EXPECT_EQ(Lua::runLuaCb(id, recordRef, ""), 0);
    EXPECT_EQ(global("seen"), "");
    EXPECT_EQ(Lua::runLuaCb(id, recordRef, nullptr, pushTwo), 0);
    EXPECT_EQ(global("seen"), "string:x number:7");
    // No such application; a reference of none calls nothing.
    EXPECT_EQ(Lua::runLuaCb(id + 1, recordRef, "i", 1), 1);
    EXPECT_EQ(Lua::runLuaCb(id, Lua::NO_REF, "i", 1), 0);
    EXPECT_EQ(Lua::getAppById(id)->status, Lua::APP_RUNNING);
}

TEST_F(LuaCallbacks, AnErrorInsideStopsTheApp)
{
    ASSERT_EQ(luaL_dostring(Lua::L, "return function() error('cb', 0) end"), LUA_OK);
    const int ref = luaL_ref(Lua::L, LUA_REGISTRYINDEX);
    // The result is 0 although the function raised; the failure shows in the status and on the
    // console.
    EXPECT_EQ(Lua::runLuaCb(id, ref, ""), 0);
    EXPECT_EQ(Lua::getAppById(id)->status, Lua::APP_ERROR);
    EXPECT_EQ(console(), std::vector<std::string>{"E:Error in rec: cb"});
    EXPECT_EQ(Lua::runLuaCb(id, recordRef, "i", 5), 0);  // stopped: never called again
    EXPECT_EQ(global("seen"), "nil");
}

class LuaLogColumns : public EngineTest {
protected:
    uint32_t id = 0;
    String buffer{128};
    FILE* file = nullptr;

    void SetUp() override
    {
        EngineTest::SetUp();
        id = app("log.lua", "return {}");
        ASSERT_EQ(start(), 0);
        ASSERT_EQ(openFileWrite("log.txt", &file), 0);
    }
    void TearDown() override
    {
        closeFile(&file);
        EngineTest::TearDown();
    }
    int add(const char* name, const char* unit, const std::string& body)
    {
        return luaprobe::addLogVariable(id, name, unit, body);
    }
    std::string written()
    {
        closeFile(&file);
        return cwdfiles::readFile("log.txt");
    }
};

TEST_F(LuaLogColumns, HeaderLinesSkipFreeSlots)
{
    add("Speed", "km/h", "return 1");
    add("Free", "", "return 1");
    add("Temp \xE2\x82\xAC", "", "return 1");
    // Column numbers follow the slot: with slot 1 free, 52 is missing and the third variable keeps
    // 53. The three-byte euro sign comes out as one ? and the empty unit as a space.
    Lua::luaLoggedData.data[1].appID = 0;  // unregistered
    EXPECT_EQ(Lua::runSaveLogfileHeader(buffer, &file), 0);
    EXPECT_EQ(written(), "000000000;1234557890;51;Speed;km/h\n000000000;1234557890;53;Temp ?; \n");
}

TEST_F(LuaLogColumns, ValueLinesHoldFiveEntriesAndTheRawPattern)
{
    struct Case {
        const char* name;
        std::vector<std::string> bodies;
        std::string expect;
    };
    const std::string at = "000001234;1234557890;";
    // Values are printed as unsigned 32-bit patterns: -5 becomes 4294967296 - 5 = 4294967291.
    // 'abc' gives no entry, while 2.5 gives 0. A line takes at most five entries, fewer when they
    // are long: the 21-character prefix and three 27-character entries with separators make 104
    // characters, and a fourth would make 132, beyond the buffer's 128.
    const Case cases[] = {
        {"value, negative, no number",
         {"return 123, 1", "return -5", "return 'abc'"},
         at + "51;1;1;123;52;1;0;4294967291\n"},
        {"a numeric string and a float", {"return '42'", "return 2.5"}, at + "51;1;0;42;52;1;0;0\n"},
        {"seven variables",
         {"return 1", "return 2", "return 3", "return 4", "return 5", "return 6", "return 7"},
         at + "51;1;0;1;52;1;0;2;53;1;0;3;54;1;0;4;55;1;0;5\n" + at + "56;1;0;6;57;1;0;7\n"},
        {"huge decimals stay whole lines",
         {"return -1, -2147483647", "return -1, -2147483647", "return -1, -2147483647",
          "return -1, -2147483647", "return -1, -2147483647"},
         at + "51;1;-2147483647;4294967295;52;1;-2147483647;4294967295;53;1;-2147483647;4294967295\n" + at
             + "54;1;-2147483647;4294967295;55;1;-2147483647;4294967295\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbering starts at 51 again only when the previous case's variables are gone.
        Lua::luaLoggedData.clear();
        closeFile(&file);
        ASSERT_EQ(openFileWrite("log.txt", &file), 0);
        for (const std::string& body : c.bodies)
            add("v", "", body);
        EXPECT_EQ(Lua::runSaveLogfile(buffer, &file, 1234), 0);
        EXPECT_EQ(written(), c.expect);
    }
}

TEST_F(LuaLogColumns, AFailingValueFunctionStopsItsAppOnly)
{
    const char* const bodies[] = {"error('v', 0)", "return 1, {}", "while true do end"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        Lua::luaLoggedData.clear();
        // The previous body stopped the application, so it has to be started again.
        start();
        closeFile(&file);
        ASSERT_EQ(openFileWrite("log.txt", &file), 0);
        add("v", "", body);
        EXPECT_EQ(Lua::runSaveLogfile(buffer, &file, 1), 0);
        EXPECT_NE(Lua::getAppById(id)->status, Lua::APP_RUNNING);
        EXPECT_NE(Lua::luaState, 255);  // the app's error, not a panic
        EXPECT_EQ(Lua::runSaveLogfile(buffer, &file, 2), 0);
        EXPECT_EQ(written(), "");
    }
}

TEST_F(LuaLogColumns, NothingBeforeInitAndAFailedWriteIsReported)
{
    add("v", "", "return 1");
    Lua::luaAppsInitialized = false;
    EXPECT_EQ(Lua::runSaveLogfile(buffer, &file, 1), 0);
    Lua::luaAppsInitialized = true;
    FILE* readOnly = nullptr;
    ASSERT_EQ(openFileRead("log.txt", &readOnly), 0);
    // Writing through a handle opened for reading fails; a result above 3 keeps that apart from
    // the 3 of a closed engine, checked below.
    EXPECT_GT(Lua::runSaveLogfile(buffer, &readOnly, 1), 3);
    closeFile(&readOnly);
    EXPECT_EQ(written(), "");
    Lua::close();
    EXPECT_EQ(Lua::runSaveLogfile(buffer, &file, 1), 3);
}

}  // namespace test_luacallbacks
