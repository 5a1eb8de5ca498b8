#pragma once
// The harness over a temporary user-data folder with the engine ready for applications listed in
// the current model; the engine is closed and the list emptied afterwards.

#include <gtest/gtest.h>

#include <string>

#include <lua.h>

#include "formharness.h"
#include "lua/luaengine.h"
#include "luaprobe.h"
#include "model/config.h"
#include "runtime/sdram_allocator.h"

namespace luascreen_fixture {

class LuaScreenTest : public ::testing::Test {
protected:
    formharness::Harness h;

    void SetUp() override
    {
        if (get_used_size(sdram_heap) == 0)
            init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
        config.luaLimit = 1;
        config.model.lua.clear();
        Lua::clearTextLines();
    }
    void TearDown() override
    {
        h.closeAll();
        Lua::close();
        config.model.lua.clear();
    }
    // Writes ./Apps/<name> and lists it in the model; its id.
    uint32_t app(const char* name, const std::string& code)
    {
        luaprobe::writeApp(name, code);
        return luaprobe::list(config.model, name);
    }
    // Loads the model's list and runs the applications' init.
    void start()
    {
        Lua::loadApps(&config.model.lua, false);
        Lua::runStep(Lua::APP_INIT, 1);
    }
    // The applications' global "log", where the test apps note what they saw.
    static std::string log()
    {
        if (!Lua::L)
            return "no state";
        lua_getglobal(Lua::L, "log");
        std::string out = lua_tostring(Lua::L, -1) ? lua_tostring(Lua::L, -1) : "nil";
        lua_pop(Lua::L, 1);
        return out;
    }
};

}  // namespace luascreen_fixture
