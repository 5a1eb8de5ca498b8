// The engine's life: loading the listed applications, their calls, failures and panics.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <string>
#include <vector>

#include "cwdfiles.h"
#include "lua/luaengine.h"
#include "luaengine_fixture.h"

namespace test_luaengine {

using luaengine_fixture::busyLoop;
using luaengine_fixture::EngineTest;

using LuaEngine = EngineTest;

// Drives the Lua engine through loading, init, loop steps, closing, kills and a panic with small
// applications written as files, and checks return codes, records, console lines and Lua globals.
// Tests list application ids and then call start(), or loadApps and runStep where the stages must
// be seen apart; closing runs the destroy functions and drops the records. PRINTING_APP serves as
// the healthy neighbour in several tests, its ticks counter showing that it is still called. Tests
// that loop over cases empty the id list before each one, so files left from earlier cases are no
// longer listed.
const char* const PRINTING_APP = "return { name = 'Printer', version = '2.1',"
                                 " init = function(v) print('init ' .. v) end,"
                                 " loop = function() ticks = (ticks or 0) + 1 end,"
                                 " destroy = function() print('bye') end }";

TEST_F(LuaEngine, LoadsTheListedAppsInIdOrder)
{
    const std::string thirty(30, 'n');
    // A 2-byte character across byte 23: the name keeps 22 bytes, no half character.
    const std::string cutName = std::string(22, 'x') + "\xC3\xA9";
    const uint32_t a = app("a.lua",
                           "return { name = '" + thirty
                               + "', author = 'Someone with a long name',"
                                 " version = '1.2.3.4.5', [1] = 'extra', color = 3 }");
    const uint32_t demo = app("demo.LUA", "return { name = '" + cutName + "', version = 7 }");
    // The last argument false writes the file without listing its id, so it must not get a record.
    app("other.lua", "return { name = 'unlisted' }", false);
    const uint32_t gone = uint32_t(Lua::getIdFromString("gone.lua"));
    listId(gone);
    app("notes.txt", "return {}", false);
    ASSERT_EQ(mkdir("./Apps/dir.lua", 0755), 0);

    ASSERT_EQ(start(), 0);
    // Two listed files and the listed id without a file make three; the unlisted script, the text
    // file and the directory add nothing.
    ASSERT_EQ(Lua::luaScriptData.count, 3);
    for (int i = 1; i < 3; i++)
        EXPECT_LT(Lua::getApp(i - 1)->appID, Lua::getApp(i)->appID);
    const Lua::AppData* first = Lua::getAppById(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->status, Lua::APP_RUNNING);
    EXPECT_STREQ(first->fileName, "a");
    EXPECT_EQ(std::string(first->name), thirty.substr(0, 23));
    EXPECT_STREQ(first->author, "Someone with a ");
    EXPECT_STREQ(first->version, "1.2.3.4");
    const Lua::AppData* second = Lua::getAppById(demo);
    ASSERT_NE(second, nullptr);  // the extension compared without case, the id from the name as spelled
    EXPECT_EQ(demo, uint32_t(Lua::getIdFromString("demo.LUA")));
    EXPECT_NE(demo, uint32_t(Lua::getIdFromString("demo.lua")));
    EXPECT_EQ(std::string(second->name), std::string(22, 'x'));
    EXPECT_STREQ(second->version, "7");
    const Lua::AppData* placeholder = Lua::getAppById(gone);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->status, Lua::APP_NOT_LOADED);
    EXPECT_STREQ(placeholder->fileName, "");
    EXPECT_EQ(placeholder->initRef, Lua::NO_REF);
    // A fixed input and result pin the calculation itself, as the checks above compare
    // getIdFromString only with its own output.
    EXPECT_EQ(Lua::getIdFromString("123456789"), 0x2189);
}

// A file name as long as the folder listing gives loads like any other; its record keeps 14 bytes.
TEST_F(LuaEngine, AnAppWithALongFileNameLoads)
{
    const std::string name = std::string(200, 'n') + ".lua";
    const uint32_t id = app(name.c_str(), "return { name = 'Long' }");
    ASSERT_EQ(start(), 0);
    const Lua::AppData* loaded = Lua::getAppById(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->status, Lua::APP_RUNNING);
    EXPECT_STREQ(loaded->name, "Long");
    EXPECT_EQ(std::string(loaded->fileName), std::string(14, 'n'));
}

TEST_F(LuaEngine, AMissingAppsFolderIsCreatedAndEveryListedAppIsAPlaceholder)
{
    listId(1);
    listId(2);
    // Listed ids without a file are no failure: the result is 0, unlike the 5 for a file that is
    // there but does not load.
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(cwdfiles::exists("./Apps"));
    ASSERT_EQ(Lua::luaScriptData.count, 2);
    EXPECT_EQ(Lua::getApp(0)->status, Lua::APP_NOT_LOADED);
    EXPECT_EQ(Lua::getApp(1)->status, Lua::APP_NOT_LOADED);
}

TEST_F(LuaEngine, AFileThatFailsLeavesAPlaceholderAndItsErrorText)
{
    struct Case {
        const char* name;
        std::string code;
        std::vector<std::string> console;
    };
    // A chunk has to return a table; any other value is reported as the error text, which is empty
    // for a chunk that returns nothing. The syntax error spans two console lines because the first
    // is full at 59 bytes: 15 for "Error in demo: ", 19 for the path and line number, 23 for the
    // message and 2 for "<e".
    const Case cases[] = {
        {"a number", "return 5", {"E:Error in demo: 5"}},
        {"nothing", "local x = 1", {"E:Error in demo: "}},
        {"a table name", "return { name = {} }", {"E:Error in demo: 'name' must be a string"}},
        {"a syntax error",
         "return {",
         {"E:Error in demo: ./Apps/demo.lua:1: unexpected symbol near <e", "E:of>"}},
        {"a raising chunk", "error('broken', 0)", {"E:Error in demo: broken"}},
        {"a truncated chunk",
         "\x1bLua\x53",
         {"E:Error in demo: ./Apps/demo.lua: truncated precompiled chunk"}},
        {"an endless chunk", "while true do end", {"E:Error in demo: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        Lua::clearTextLines();
        const uint32_t id = app("demo.lua", c.code);
        EXPECT_EQ(start(), 5);
        const Lua::AppData* record = Lua::getAppById(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->status, Lua::APP_NOT_LOADED);
        EXPECT_EQ(console(), c.console);
        EXPECT_TRUE(Lua::isActive());
    }
}

TEST_F(LuaEngine, AnEleventhAppIsRefused)
{
    for (int i = 0; i < 11; i++)
        app(("app" + std::to_string(i) + ".lua").c_str(), "return {}");
    // The table holds ten records, so the eleventh application turns the result into 1 while the
    // first ten stay.
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(Lua::luaScriptData.count, 10);
}

TEST_F(LuaEngine, InitLoopAndDestroyRunInTheirTurn)
{
    app("printer.lua", PRINTING_APP);
    // Loads without running init, unlike start(), so that the loop step below meets an application
    // whose init has not run.
    ASSERT_EQ(Lua::loadApps(&list, false), 0);
    // Before any init, a loop step runs nothing.
    EXPECT_EQ(Lua::runStep(Lua::APP_LOOP, 0), 0);
    EXPECT_EQ(global("ticks"), "nil");
    // The second argument reaches the init function, which prints it as "init 3".
    EXPECT_EQ(Lua::runStep(Lua::APP_INIT, 3), 0);
    Lua::runStep(Lua::APP_LOOP, 0);
    Lua::runStep(Lua::APP_LOOP, 0);
    EXPECT_EQ(global("ticks"), "2");
    EXPECT_EQ(Lua::getCurrentApp(), nullptr);  // nothing runs between the steps
    Lua::close();
    EXPECT_FALSE(Lua::isActive());
    EXPECT_EQ(Lua::runStep(Lua::APP_LOOP, 0), 3);
    EXPECT_EQ(console(), (std::vector<std::string>{"init 3", "bye"}));
    EXPECT_EQ(Lua::luaScriptData.count, 0);
}

TEST_F(LuaEngine, AFailingCallStopsOnlyItsApp)
{
    // An error value that is a table has no text, so the console line ends after the colon.
    const uint32_t bad = app("bad.lua", "return { loop = function() error({}) end }");
    const uint32_t worse = app("worse.lua", "return { loop = function() error('oops', 0) end }");
    app("printer.lua", PRINTING_APP);
    start();
    Lua::clearTextLines();
    Lua::runStep(Lua::APP_LOOP, 0);
    Lua::runStep(Lua::APP_LOOP, 0);
    EXPECT_EQ(global("ticks"), "2");
    EXPECT_EQ(Lua::getAppById(bad)->status, Lua::APP_ERROR);
    EXPECT_EQ(Lua::getAppById(bad)->loopRef, Lua::NO_REF);
    EXPECT_EQ(Lua::getAppById(worse)->status, Lua::APP_ERROR);
    std::vector<std::string> lines = console();
    // Calls go in id order, not in the order the files were added, so sorting keeps the check
    // independent of the ids.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"E:Error in bad: ", "E:Error in worse: oops"}));
}

TEST_F(LuaEngine, TheBudgetIsSharedByTheAppsOfOneStep)
{
    // a60.lua has the lower id: it runs first.
    struct Case {
        const char* name;
        bool first, second;
        uint8_t firstStatus, secondStatus;
    };
    // Each application fits the budget alone, but 60 + 50 = 110 does not fit into one step's 100.
    // The one called second meets the limit and is killed, while the first keeps running.
    const Case cases[] = {
        {"60 steps alone", true, false, Lua::APP_RUNNING, 0},
        {"50 steps alone", false, true, 0, Lua::APP_RUNNING},
        {"both", true, true, Lua::APP_RUNNING, Lua::APP_KILLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        // Both files are written in each case; the last argument decides whether the id is listed
        // and the application loaded.
        const uint32_t a = app("a60.lua", "return { loop = function() " + busyLoop(60) + " end }", c.first);
        const uint32_t b = app("b50.lua", "return { loop = function() " + busyLoop(50) + " end }", c.second);
        ASSERT_EQ(start(), 0);
        Lua::clearTextLines();
        Lua::runStep(Lua::APP_LOOP, 0);
        if (c.first) {
            EXPECT_EQ(Lua::getAppById(a)->status, c.firstStatus);
            // One below the 60 asked for, to allow for rounding in the measured share.
            EXPECT_GE(Lua::getAppById(a)->cpuPeak, 59);
        }
        if (c.second) {
            EXPECT_EQ(Lua::getAppById(b)->status, c.secondStatus);
        }
        EXPECT_EQ(console(),
                  c.secondStatus == Lua::APP_KILLED
                      ? std::vector<std::string>{"E:Error in b50: Script killed"}
                      : std::vector<std::string>{});
    }
}

// A stopped call ends only its own application's turn: the ones after it in the same step are
// still called, within a budget of their own, so none misses its init or its destroy.
TEST_F(LuaEngine, AppsAfterAStoppedOneAreStillCalled)
{
    // Three names in the order the engine calls them, by id.
    std::vector<std::string> names = {"a", "b", "c", "d"};
    // Sorting by id makes an index into names the call order, so the test can place an endless
    // function before the application it must not hold up.
    std::sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) {
        return Lua::getIdFromString((x + ".lua").c_str()) < Lua::getIdFromString((y + ".lua").c_str());
    });
    const auto file = [&names](int i) { return names[size_t(i)] + ".lua"; };
    // The first application hangs in init and the second in destroy. The third comes after both
    // and has to get its init, its loop and its destroy all the same.
    const uint32_t stuckInit = app(file(0).c_str(), "return { init = function() while true do end end }");
    app(file(1).c_str(), "return { destroy = function() while true do end end }");
    const uint32_t late = app(file(2).c_str(),
                              "return { init = function() ready = 1 end,"
                              " loop = function() ticks = (ticks or 0) + 1 end,"
                              " destroy = function() print('bye') end }");
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(Lua::getAppById(stuckInit)->status, Lua::APP_KILLED);
    EXPECT_EQ(Lua::getAppById(late)->status, Lua::APP_RUNNING);
    EXPECT_EQ(global("ready"), "1");
    Lua::runStep(Lua::APP_LOOP, 0);
    EXPECT_EQ(global("ticks"), "1");
    Lua::clearTextLines();
    Lua::close();
    EXPECT_EQ(console(), (std::vector<std::string>{"E:Error in " + names[1] + ": Script killed", "bye"}));

    // Both ask for more than the budget in one step: each is stopped on its own.
    list.clear();
    // The first call is killed for exceeding the budget, so the second starts with a fresh one and
    // its 60 fit. This differs from two calls that share a step normally, where the second only
    // gets what the first has left.
    const uint32_t first = app(file(0).c_str(), "return { loop = function() " + busyLoop(150) + " end }");
    const uint32_t second
        = app(file(3).c_str(), "return { loop = function() " + busyLoop(60) + " ran = 1 end }");
    ASSERT_EQ(start(), 0);
    Lua::runStep(Lua::APP_LOOP, 0);
    EXPECT_EQ(Lua::getAppById(first)->status, Lua::APP_KILLED);
    EXPECT_EQ(Lua::getAppById(second)->status, Lua::APP_RUNNING);
    EXPECT_EQ(global("ran"), "1");
}

TEST_F(LuaEngine, EveryWayAroundTheBudgetIsStopped)
{
    struct Case {
        const char* name;
        std::string code;
    };
    // The cases fall into three groups. Some catch the stop with pcall or xpcall and loop on. Some
    // get away from the hook, which Lua keeps per coroutine: by removing it, or by running in a
    // coroutine that has none. The last three spend their time inside one string library call,
    // where no Lua instructions run and a count hook alone would not fire; the pattern, for
    // example, tries the ways to share 40 letters among 20 "a*" items before it can fail.
    const Case cases[] = {
        {"an endless loop", "return { loop = function() while true do end end }"},
        {"a pcall of the stop",
         "return { loop = function() while true do pcall(function() while true do end end) end end }"},
        {"an error handler that loops",
         "return { loop = function() while true do xpcall(error, function() while true do end end) end end "
         "}"},
        {"a coroutine",
         "return { loop = function() assert(coroutine.resume(coroutine.create(function() while true do end "
         "end))) end }"},
        {"a coroutine made in init without its hook",
         "return { init = function() co = coroutine.create(function() while true do end end) "
         "debug.sethook(co) end,"
         " loop = function() assert(coroutine.resume(co)) end }"},
        {"the hook removed", "return { loop = function() debug.sethook() while true do end end }"},
        {"a pattern that backtracks without end",
         "return { loop = function() string.find(string.rep('a', 40), string.rep('a*', 20) .. 'b') end }"},
        {"a plain search that almost matches everywhere",
         "return { loop = function() local s, p = string.rep('a', 400000), string.rep('a', 200000) .. 'b'"
         " while true do string.find(s, p, 1, true) end end }"},
        {"an empty text repeated the most times",
         "return { loop = function() while true do string.rep('', math.maxinteger) end end }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        const uint32_t id = app("loop.lua", c.code);
        app("printer.lua", PRINTING_APP);
        ASSERT_EQ(start(), 0);
        Lua::clearTextLines();
        Lua::runStep(Lua::APP_LOOP, 0);
        EXPECT_EQ(Lua::getAppById(id)->status, Lua::APP_KILLED);
        EXPECT_EQ(console(), std::vector<std::string>{"E:Error in loop: Script killed"});
        // The other application carries on from the next step.
        Lua::runStep(Lua::APP_LOOP, 0);
        Lua::runStep(Lua::APP_LOOP, 0);
        // Three loop steps have run by now; the two after the kill must have counted, whatever
        // happened in the first.
        EXPECT_GE(std::stoi(global("ticks")), 2);
        EXPECT_EQ(Lua::instructionsPercent, 0);
    }
}

TEST_F(LuaEngine, DbgOnOrTheLimitOffLetsALongCallRun)
{
    struct Case {
        const char* name;
        uint8_t debug, limit;
        uint8_t status;
    };
    // 150 steps exceed the budget, and either switch alone is enough to let them finish.
    const Case cases[] = {
        {"defaults", 0, 1, Lua::APP_KILLED},
        {"Dbg on", 1, 1, Lua::APP_RUNNING},
        {"Lim off", 0, 0, Lua::APP_RUNNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.debugMode = c.debug;
        config.luaLimit = c.limit;
        list.clear();
        const uint32_t id = app("long.lua", "return { loop = function() " + busyLoop(150) + " end }");
        start();
        Lua::runStep(Lua::APP_LOOP, 0);
        EXPECT_EQ(Lua::getAppById(id)->status, c.status);
        if (c.status == Lua::APP_RUNNING) {
            // The call used about 150, but the recorded peak stops at 101, which marks it as over
            // the limit.
            EXPECT_EQ(Lua::getAppById(id)->cpuPeak, 101);
        }
    }
}

TEST_F(LuaEngine, AFinaliserThatLoopsOrRaisesIsReportedAndTheEngineStays)
{
    const char* const finalisers[] = {"while true do end", "error('gc')"};
    for (const char* finaliser : finalisers) {
        SCOPED_TRACE(finaliser);
        list.clear();
        // Nothing refers to the new table, so it is garbage at once. Its finaliser runs whenever
        // the collector gets to it, so the test expects the report somewhere on the console by the
        // end of the loop step.
        app("gc.lua",
            std::string("return { init = function() setmetatable({}, {__gc = function() ") + finaliser
                + " end}) end }");
        app("printer.lua", PRINTING_APP);
        start();
        Lua::runStep(Lua::APP_LOOP, 0);
        EXPECT_TRUE(Lua::isActive());
        EXPECT_NE(Lua::luaState, 255);
        bool reported = false;
        for (const std::string& line : console())
            reported |= line.rfind("E:LUA: error in __gc(", 0) == 0;
        EXPECT_TRUE(reported);
        EXPECT_EQ(global("ticks"), "1");
    }
}

// Used as an argument pusher. lua_error does not return, so the loop function it was to supply
// with arguments is not called.
int raiseUnprotected(lua_State* L)
{
    lua_pushstring(L, "forced");
    return lua_error(L);
}

TEST_F(LuaEngine, APanicDisablesTheEngineUntilTheProgramRestarts)
{
    const uint32_t id = app("printer.lua", PRINTING_APP);
    start();
    Lua::clearTextLines();
    // A pusher runs outside any protected call: its error is a panic.
    EXPECT_EQ(Lua::runLuaCb(id, Lua::getAppById(id)->loopRef, nullptr, raiseUnprotected), 3);
    EXPECT_EQ(Lua::luaState, 255);
    EXPECT_EQ(console(), (std::vector<std::string>{"E:LUA: error in call(forced)", "E:Lua disabled!"}));
    EXPECT_EQ(Lua::global_lj, nullptr);
    // The open state runs on until it closes; then every listed file fails.
    EXPECT_EQ(Lua::runStep(Lua::APP_LOOP, 0), 3);
    EXPECT_EQ(global("ticks"), "1");
    EXPECT_EQ(Lua::loadApps(&list, false), 5);
    EXPECT_FALSE(Lua::isActive());
    EXPECT_EQ(Lua::getAppById(id)->status, Lua::APP_NOT_LOADED);
}

TEST_F(LuaEngine, LoadSingleFileComputesTheIdAndLoadsOnDemand)
{
    app("printer.lua", PRINTING_APP, false);
    uint32_t id = 99;
    // Without the "./Apps/" prefix the file is refused, and the id is set to 0 rather than keeping
    // the 99.
    EXPECT_EQ(Lua::loadSingleFile("printer.lua", &id, 3), 5);
    EXPECT_EQ(id, 0u);
    // With mode 0 the id is worked out from the file name alone and no record appears; with mode 3
    // the file is also loaded and its init run.
    EXPECT_EQ(Lua::loadSingleFile("./Apps/printer.lua", &id, 0), 0);
    EXPECT_EQ(id, uint32_t(Lua::getIdFromString("printer.lua")));
    EXPECT_EQ(Lua::getAppById(id), nullptr);
    EXPECT_EQ(Lua::loadSingleFile("./Apps/printer.lua", &id, 3), 0);
    ASSERT_NE(Lua::getAppById(id), nullptr);
    // The id pointer may be null. The single "init 1" on the console proves that a loaded
    // application is not started twice.
    EXPECT_EQ(Lua::loadSingleFile("./Apps/printer.lua", nullptr, 3), 0);  // loaded: no second init
    EXPECT_EQ(console(), std::vector<std::string>{"init 1"});
    EXPECT_EQ(Lua::loadSingleFile("./Apps/missing.lua", &id, 3), 5);
}

// Runs as an argument pusher, so close and loadApps are called while a runLuaCb is still in
// progress. It pushes nothing and returns 0 arguments.
int closeFromInside(lua_State*)
{
    Lua::close();
    Lua::loadApps(nullptr, false);
    return 0;
}

TEST_F(LuaEngine, CloseAndReloadInsideACallWaitForTheOutermostOperation)
{
    const uint32_t id = app("printer.lua", PRINTING_APP);
    start();
    Lua::clearReloadRequest();
    // Closing here would free the Lua state that the running call still uses. The engine and its
    // records therefore stay, and the reload is left as a request to be served later.
    EXPECT_EQ(Lua::runLuaCb(id, Lua::getAppById(id)->loopRef, nullptr, closeFromInside), 0);
    EXPECT_TRUE(Lua::isActive());
    EXPECT_NE(Lua::getAppById(id), nullptr);
    EXPECT_TRUE(Lua::isReloadRequest());
    EXPECT_EQ(Lua::depth(), 0);
    // The request outlives this test, so it is cleared here as it was before the call.
    Lua::clearReloadRequest();
}

}  // namespace test_luaengine
