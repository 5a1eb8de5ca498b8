#pragma once
// A temporary user-data folder with applications in ./Apps, a model's application list and
// the engine closed again at the end, for the tests of the engine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/luaengine.h"
#include "luaprobe.h"
#include "model/config.h"
#include "runtime/sdram_allocator.h"
#include "tempuserdir.h"

namespace luaengine_fixture {

class EngineTest : public ::testing::Test {
protected:
    TempUserDir dir;
    LuaAppList list{16, true};  // room for an eleventh entry

    void SetUp() override
    {
        if (get_used_size(sdram_heap) == 0)
            init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
        config.debugMode = 0;
        config.luaLimit = 1;
        Lua::clearTextLines();
    }
    void TearDown() override { Lua::close(); }

    // Writes ./Apps/<name> and, with `listed`, adds its id to the list; the id.
    uint32_t app(const char* name, const std::string& code, bool listed = true)
    {
        luaprobe::writeApp(name, code);
        const uint32_t id = uint32_t(Lua::getIdFromString(name));
        if (listed)
            listId(id);
        return id;
    }
    void listId(uint32_t id)
    {
        LuaAppCfg entry;
        entry.appID = int32_t(id);
        list.append(entry);
    }
    // Loads the list and runs the applications' init with 1.
    int start()
    {
        const int r = Lua::loadApps(&list, false);
        Lua::runStep(Lua::APP_INIT, 1);
        return r;
    }
    static std::vector<std::string> console() { return luaprobe::consoleLines(); }
    // A global of the Lua state as text ("nil" when absent).
    static std::string global(const char* name)
    {
        if (!Lua::L)
            return "no state";
        lua_getglobal(Lua::L, name);
        const char* text = lua_tostring(Lua::L, -1);
        std::string out = text ? text : "nil";
        lua_pop(Lua::L, 1);
        return out;
    }
};

// A loop of about `steps` budget steps (200 instructions each): a numeric for loop with an empty
// body runs one instruction an iteration.
inline std::string busyLoop(int steps)
{
    return "for i = 1, " + std::to_string(steps * 200) + " do end";
}

}  // namespace luaengine_fixture
