// The applications' saved values: the model file's "Lua" member read and written, the conversions
// between an application's saved table and the model's list, and the values of applications that
// failed or whose file went missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../model/test_modelfile_fixture.h"
#include "../model/test_modelfile_support.h"
#include "lua/luaengine.h"
#include "lua/luaoperation.h"
#include "luaengine_fixture.h"

namespace test_luaappparams {

using luaengine_fixture::busyLoop;
using modelfile::replaceOnce;

// The fixture document's "Lua" member as the writer makes it.
const char FIXTURE_LUA[] = R"("Lua":[{"Type":"Lua-Props","appID":5,"data":[]}])";
// Every kind of value, and an application with none.
const char ALL_KINDS[] = R"("Lua":[{"Type":"Lua-Props","appID":9,"data":["gain",0,-7,"label",1,"Glider",)"
                         R"("arm",2,"17,1,0,0,1,2000,-1,0","steps",3,[1,"a",-3]]},)"
                         R"({"Type":"Lua-Props","appID":5,"data":[]}])";

std::string document(const std::string& luaMember)
{
    return replaceOnce(modelfile::aeroDocument(), FIXTURE_LUA, luaMember);
}

// The "Lua" member of a saved model file, "" when there is none.
std::string luaMember(const std::string& file)
{
    const size_t from = file.find("\"Lua\":");
    const size_t to = file.find(",\"Lua-Ctrl\":");
    return from == std::string::npos || to == std::string::npos ? "" : file.substr(from, to - from);
}

// A list as text: name=value, a switch by its id, an array in brackets.
std::string describe(const Lua::DynamicParam* list)
{
    std::string out;
    for (const Lua::DynamicParam* p = list; p; p = p->next) {
        if (!out.empty())
            out += ' ';
        if (p->name)
            out += std::string(p->name) + "=";
        switch (p->type) {
        case Lua::PARAM_INTEGER:
            out += std::to_string(p->value.integer);
            break;
        case Lua::PARAM_STRING:
            out += "'" + std::string(p->value.text) + "'";
            break;
        case Lua::PARAM_SWITCH:
            out += "sw" + std::to_string(p->value.sw->id);
            break;
        default:
            out += "[" + describe(p->value.child) + "]";
        }
    }
    return out;
}

class SavedValues : public modelfile::ModelFileTest {
protected:
    LuaAppList list{16, true};

    void SetUp() override
    {
        if (get_used_size(sdram_heap) == 0)
            init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
        config.debugMode = 0;
        config.luaLimit = 1;
        config.switchTypes[0] = CONTROL_NONE;
        Lua::clearTextLines();
    }
    void TearDown() override { Lua::close(); }

    // Loads the document with the given "Lua" member, saves it; the saved file.
    std::string loadAndSave(Model& m, const std::string& lua, int* loadResult = nullptr)
    {
        const int r = loadText(m, "apps.jsn", document(lua));
        if (loadResult)
            *loadResult = r;
        if (r != 0)
            return "";
        EXPECT_EQ(m.save(true), 0);
        return modelFile("apps.jsn");
    }

    // Sets the saved table of application `id` to the value of a Lua expression.
    static void setSaved(uint32_t id, const std::string& expression)
    {
        Lua::AppData* app = Lua::getAppById(id);
        ASSERT_NE(app, nullptr);
        const std::string code = "return " + expression;
        ASSERT_EQ(luaL_dostring(Lua::L, code.c_str()), LUA_OK) << lua_tostring(Lua::L, -1);
        app->savedRef = luaL_ref(Lua::L, LUA_REGISTRYINDEX);
    }
    uint32_t writeApp(const char* name, const std::string& code)
    {
        luaprobe::writeApp(name, code);
        return uint32_t(Lua::getIdFromString(name));
    }
};

TEST_F(SavedValues, EveryKindLoadsSavesAndLoadsAgainByteForByte)
{
    Model m(24);
    const std::string first = loadAndSave(m, ALL_KINDS);
    ASSERT_EQ(m.lua.count, 2u);
    EXPECT_EQ(m.lua.data[0].appID, 9);
    EXPECT_EQ(describe(m.lua.data[0].params), "gain=-7 label='Glider' arm=sw17 steps=[1 'a' -3]");
    const Lua::DynamicParam* arm = m.lua.data[0].params->next->next;
    EXPECT_EQ(arm->value.sw->flags & (SWITCH_REVERSED | SWITCH_PROPORTIONAL), SWITCH_REVERSED);
    EXPECT_EQ(arm->value.sw->threshold, 2000);
    EXPECT_EQ(m.lua.data[1].params, nullptr);
    EXPECT_EQ(luaMember(first), ALL_KINDS);

    Model again(24);
    ASSERT_EQ(again.load("apps.jsn", false), 0);
    ASSERT_EQ(again.save(true), 0);
    EXPECT_EQ(modelFile("apps.jsn"), first);
}

// An app's switch has no model slot to say whether it may be proportional: its text says so, and a
// proportional one comes back proportional.
TEST_F(SavedValues, ASwitchKeepsItsProportionalUseThroughTheFile)
{
    const char lua[] = R"("Lua":[{"Type":"Lua-Props","appID":9,"data":["stick",2,"3,0,1,1,1,0,-1,0",)"
                       R"("arm",2,"17,1,0,0,1,2000,-1,0"]},{"Type":"Lua-Props","appID":5,"data":[]}])";
    Model m(24);
    const std::string first = loadAndSave(m, lua);
    ASSERT_EQ(m.lua.count, 2u);
    const Lua::DynamicParam* stick = m.lua.data[0].params;
    ASSERT_NE(stick, nullptr);
    ASSERT_NE(stick->next, nullptr);
    const uint8_t bits = SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED;
    EXPECT_EQ(stick->value.sw->flags & bits, bits);
    EXPECT_EQ(stick->next->value.sw->flags & bits, 0);
    EXPECT_EQ(luaMember(first), lua);
}

TEST_F(SavedValues, ABadObjectStopsTheLoadAndABadTripletIsSkipped)
{
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* saved;  // the saved "Lua" member; null: the load is refused
    };
    const char* const appNine = R"({"Type":"Lua-Props","appID":9,"data":[)";
    const Case cases[] = {
        {"trailing name without a kind", R"([1,"a",-3]])", R"([1,"a",-3],"end"])", nullptr},
        {"kind not an integer", R"("gain",0,)", R"("gain","0",)", nullptr},
        {"no appID", R"("appID":9,)", "", nullptr},
        {"data not an array", R"("appID":5,"data":[])", R"("appID":5,"data":3)", nullptr},
        {"kind 5", R"("gain",0,-7)", R"("gain",5,-7)",
         R"("label",1,"Glider","arm",2,"17,1,0,0,1,2000,-1,0","steps",3,[1,"a",-3]]})"},
        {"integer of the wrong type", R"("gain",0,-7)", R"("gain",0,"-7")",
         R"("label",1,"Glider","arm",2,"17,1,0,0,1,2000,-1,0","steps",3,[1,"a",-3]]})"},
        {"string of the wrong type", R"("label",1,"Glider")", R"("label",1,7)",
         R"("gain",0,-7,"arm",2,"17,1,0,0,1,2000,-1,0","steps",3,[1,"a",-3]]})"},
        {"switch text that does not parse", R"("17,1,0,0,1,2000,-1,0")", R"("on")",
         R"("gain",0,-7,"label",1,"Glider","steps",3,[1,"a",-3]]})"},
        {"array ends at a nested array", R"([1,"a",-3])", R"([1,"a",[2],-3])",
         R"("gain",0,-7,"label",1,"Glider","arm",2,"17,1,0,0,1,2000,-1,0","steps",3,[1,"a"]]})"},
        {"a number where a name goes ends the data", R"("label",1,"Glider",)", R"(4,1,"Glider",)",
         R"("gain",0,-7]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        int result = 0;
        const std::string saved = loadAndSave(m, replaceOnce(ALL_KINDS, c.from, c.to), &result);
        if (!c.saved) {
            EXPECT_NE(result, 0);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(luaMember(saved),
                  std::string(R"("Lua":[)") + appNine + c.saved
                      + R"(,{"Type":"Lua-Props","appID":5,"data":[]}])");
    }
}

TEST_F(SavedValues, TwoRecordsOfOneIdAndAnEleventhAreKeptUntilTheEngineLoads)
{
    std::string lua = R"("Lua":[)";
    for (int id = 1; id <= 11; id++)
        lua += std::string(id > 1 ? "," : "") + R"({"Type":"Lua-Props","appID":)"
            + std::to_string(id == 2 ? 1 : id) + R"(,"data":["n",0,)" + std::to_string(id) + "]}";
    lua += "]";
    Model m(24);
    loadAndSave(m, lua);
    ASSERT_EQ(m.lua.count, 10u);  // the eleventh is dropped
    EXPECT_EQ(describe(m.lua.data[1].params), "n=2");

    // Engine open: one record per id, the first entry's values.
    Lua::loadApps(&m.lua, false);
    ASSERT_EQ(m.save(true), 0);
    const std::string saved = luaMember(modelFile("apps.jsn"));
    EXPECT_NE(saved.find(R"({"Type":"Lua-Props","appID":1,"data":["n",0,1]},{"Type":"Lua-Props","appID":3,)"),
              std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("\"appID\":11"), std::string::npos);
}

TEST_F(SavedValues, ClosedEngineWritesTheListInItsOrderOpenEngineInIdOrderWithPlaceholders)
{
    const uint32_t running = writeApp("run.lua", "return { loop = function() end }");
    const uint32_t missing = running + 1;  // listed, no file
    const std::string lua = std::string(R"("Lua":[{"Type":"Lua-Props","appID":)") + std::to_string(running)
        + R"(,"data":["a",0,1]},{"Type":"Lua-Props","appID":)" + std::to_string(missing)
        + R"(,"data":["b",1,"x"]},{"Type":"Lua-Props","appID":3,"data":["c",0,3]}])";
    Model m(24);
    const std::string closed = loadAndSave(m, lua);
    EXPECT_EQ(luaMember(closed), lua);

    ASSERT_EQ(Lua::loadApps(&m.lua, false), 0);
    EXPECT_EQ(m.lua.data[0].params, nullptr);  // the values moved into the engine
    Lua::runStep(Lua::APP_INIT, 0);
    ASSERT_EQ(m.save(true), 0);
    const std::string open = std::string(R"("Lua":[{"Type":"Lua-Props","appID":3,"data":["c",0,3]},)")
        + R"({"Type":"Lua-Props","appID":)" + std::to_string(running) + R"(,"data":["a",0,1]},)"
        + R"({"Type":"Lua-Props","appID":)" + std::to_string(missing) + R"(,"data":["b",1,"x"]}])";
    EXPECT_EQ(luaMember(modelFile("apps.jsn")), open);
}

// An engine disabled by a fault takes no values: the model saves them back as they came.
TEST_F(SavedValues, ADisabledEngineLeavesTheValuesToTheModel)
{
    const uint32_t id = writeApp("keep.lua", "return { init = function() end }");
    const std::string lua = R"("Lua":[{"Type":"Lua-Props","appID":)" + std::to_string(id)
        + R"(,"data":["gain",0,-7,"label",1,"Glider"]},{"Type":"Lua-Props","appID":5,"data":["x",0,1]}])";
    Model m(24);
    ASSERT_EQ(luaMember(loadAndSave(m, lua)), lua);
    const uint8_t was = Lua::luaState;
    Lua::luaState = Lua::DISABLED;  // as a panic leaves it
    Lua::loadApps(&m.lua, false);
    const int saved = m.save(true);
    Lua::luaState = was;
    ASSERT_EQ(saved, 0);
    EXPECT_EQ(luaMember(modelFile("apps.jsn")), lua);
}

TEST_F(SavedValues, FailedAndMissingAppsKeepTheirValuesThroughReloadBackupAndSave)
{
    const uint32_t killed = writeApp("long.lua", "return { loop = function() " + busyLoop(150) + " end }");
    const uint32_t removed = writeApp("gone.lua", "return { }");
    const uint32_t broken = writeApp("bad.lua", "return 5");
    const auto record = [](uint32_t id, const char* data) {
        return std::string(R"({"Type":"Lua-Props","appID":)") + std::to_string(id) + R"(,"data":[)" + data
            + "]}";
    };
    std::vector<std::pair<uint32_t, std::string>> records = {
        {killed, record(killed, R"("k",0,4)")},
        {removed, record(removed, R"("r",3,[1,"two"])")},
        {broken, record(broken, R"("s",2,"17,1,0,0,1,2000,-1,0")")},
    };
    std::sort(records.begin(), records.end());
    std::string expected = R"("Lua":[)";
    for (size_t i = 0; i < records.size(); i++)
        expected += (i ? "," : "") + records[i].second;
    expected += "]";

    Model m(24);
    loadAndSave(m, expected);
    std::remove("./Apps/gone.lua");
    Lua::loadApps(&m.lua, false);
    Lua::runStep(Lua::APP_INIT, 0);
    Lua::runStep(Lua::APP_LOOP, 0);
    ASSERT_EQ(Lua::getAppById(killed)->status, Lua::APP_KILLED);
    ASSERT_EQ(Lua::getAppById(removed)->status, Lua::APP_NOT_LOADED);
    ASSERT_EQ(Lua::getAppById(broken)->status, Lua::APP_NOT_LOADED);

    // A reload that backs the values up, a backup, then model saves with the engine open and closed.
    Lua::loadApps(&m.lua, true);
    Lua::runStep(Lua::APP_LOOP, 0);
    ASSERT_EQ(m.save(true), 0);
    EXPECT_EQ(luaMember(modelFile("apps.jsn")), expected);
    Lua::backupAppParams(&m.lua);
    Lua::close();
    ASSERT_EQ(m.save(true), 0);
    EXPECT_EQ(luaMember(modelFile("apps.jsn")), expected);
}

// Other applications may hold the whole heap: a model save needs none of it for the values.
TEST_F(SavedValues, AModelSaveWithTheHeapFullWritesEveryValue)
{
    const uint32_t id = writeApp("keep.lua", "return { }");
    const char* const triplets[] = {R"("gain",0,-7)", R"("label",1,"Glider")",
                                    R"("arm",2,"17,1,0,0,1,2000,-1,0")", R"("steps",3,[1,"a",-3])"};
    std::string lua = R"("Lua":[{"Type":"Lua-Props","appID":)" + std::to_string(id) + R"(,"data":[)";
    for (const char* t : triplets)
        lua += std::string(t) + (t == triplets[3] ? "" : ",");
    lua += "]}]";
    Model m(24);
    ASSERT_EQ(luaMember(loadAndSave(m, lua)), lua);
    ASSERT_EQ(Lua::loadApps(&m.lua, false), 0);
    std::vector<void*> blocks;
    for (size_t size = size_t(1) << 20; size >= 8; size /= 2)
        while (void* b = tlsf_malloc(size, sdram_heap))
            blocks.push_back(b);
    const int saved = m.save(true);
    for (void* b : blocks)
        tlsf_free(b, sdram_heap);
    ASSERT_EQ(saved, 0);
    // In the table's order.
    const std::string written = luaMember(modelFile("apps.jsn"));
    EXPECT_EQ(written.size(), lua.size()) << written;
    for (const char* t : triplets)
        EXPECT_NE(written.find(t), std::string::npos) << t;
}

// The reader takes back at most 65535 items of one array: a file with more would not load at all,
// and the whole model would be lost with it.
TEST_F(SavedValues, AModelWithMoreValuesThanTheReaderTakesStillLoads)
{
    const uint32_t id = writeApp("keep.lua", "return { }");
    const std::string lua = R"("Lua":[{"Type":"Lua-Props","appID":)" + std::to_string(id) + R"(,"data":[]}])";
    // Saves `m` and reads the file back: its number of values and of elements of the array "a".
    const auto savedAndReadBack = [&](Model& m) {
        EXPECT_EQ(m.save(true), 0);
        Lua::close();
        Lua::DynamicParam::destroyList(m.lua.data[0].params);  // room on the heap for the reading
        m.lua.data[0].params = nullptr;
        Model again(24);
        EXPECT_EQ(again.load("apps.jsn", false), 0);
        std::pair<int, int> counts{0, -1};
        for (const Lua::DynamicParam* p = again.lua.count ? again.lua.data[0].params : nullptr; p;
             p = p->next) {
            counts.first++;
            if (std::string(p->name) != "a")
                continue;
            counts.second = 0;
            for (const Lua::DynamicParam* e = p->value.child; e; e = e->next)
                counts.second++;
        }
        return counts;
    };

    config.luaLimit = 0;  // the tables are made in one go
    const struct {
        const char* table;
        std::pair<int, int> counts;
    } cases[] = {
        // An array that pSave took and the application kept appending to.
        {"(function() local a = {} for i = 1, 70000 do a[i] = i end return { a = a, n = 5 } end)()",
         {2, 65535}},
        {"(function() local t = {} for i = 1, 22000 do t['k' .. i] = i end return t end)()", {21845, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        Model m(24);
        ASSERT_EQ(loadText(m, "apps.jsn", document(lua)), 0);
        ASSERT_EQ(Lua::loadApps(&m.lua, false), 0);
        setSaved(id, c.table);
        EXPECT_EQ(savedAndReadBack(m), c.counts);
    }

    // The engine closed: the model's list is written.
    const struct {
        int values;
        int elements;  // of "a" in front of the values, none when negative
        std::pair<int, int> counts;
    } lists[] = {{22000, -1, {21845, -1}}, {1, 66000, {2, 65535}}};
    for (const auto& c : lists) {
        SCOPED_TRACE(c.values);
        Model m(24);
        ASSERT_EQ(loadText(m, "apps.jsn", document(lua)), 0);
        Lua::DynamicParam*& list = m.lua.data[0].params;
        for (int i = 0; i < c.values; i++) {
            Lua::DynamicParam* e = Lua::DynamicParam::fromInt(id, ("k" + std::to_string(i)).c_str(), i);
            ASSERT_NE(e, nullptr);
            e->next = list;
            list = e;
        }
        if (c.elements >= 0) {
            Lua::DynamicParam* array = Lua::DynamicParam::fromArray(id, "a", nullptr);
            ASSERT_NE(array, nullptr);
            array->next = list;
            list = array;
            for (int i = 0; i < c.elements; i++) {
                Lua::DynamicParam* e = Lua::DynamicParam::fromInt(id, nullptr, i);
                ASSERT_NE(e, nullptr);
                e->next = array->value.child;
                array->value.child = e;
            }
        }
        EXPECT_EQ(savedAndReadBack(m), c.counts);
    }
}

TEST_F(SavedValues, ASavedTableKeepsIntegersStringsSwitchesAndFlatArrays)
{
    const uint32_t id = writeApp("keep.lua", "return { }");
    LuaAppCfg entry;
    entry.appID = int32_t(id);
    SwitchItem sw;
    sw.id = 21;
    entry.params = Lua::DynamicParam::fromSwitch(id, "arm", &sw);
    list.append(entry);
    ASSERT_EQ(Lua::loadApps(&list, false), 0);
    Lua::AppData* app = Lua::getAppById(id);
    ASSERT_NE(app->savedRef, Lua::NO_REF);
    // The switch arrives as a userdata of the registry's "SwitchItem" kind.
    lua_rawgeti(Lua::L, LUA_REGISTRYINDEX, app->savedRef);
    lua_getfield(Lua::L, -1, "arm");
    auto* item = static_cast<SwitchItem*>(luaL_testudata(Lua::L, -1, "SwitchItem"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, 21);
    lua_setglobal(Lua::L, "arm");
    lua_pop(Lua::L, 1);

    const struct {
        const char* table;
        const char* list;
    } cases[] = {
        {"{ gain = 2.5 }", "gain=0"},
        {"{ gain = 7.0 }", "gain=7"},
        {"{ on = true, f = print, [1] = 5, t = 'x' }", "t='x'"},
        {"{ a = { 1, 'b', true, { 2 }, 3.5, 4 } }", "a=[1 'b' 0 4]"},
        {"{ a = {} }", "a=[]"},
        {"{ s = arm }", "s=sw21"},
        {"{ s = coroutine.create(print) }", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        setSaved(id, c.table);
        Lua::DynamicParam* values = Lua::appDataToDynamic(*app);
        EXPECT_EQ(describe(values), c.list);
        Lua::DynamicParam::destroyList(values);
    }
    setSaved(id, "5");  // not a table
    EXPECT_EQ(Lua::appDataToDynamic(*app), nullptr);
}

}  // namespace test_luaappparams
