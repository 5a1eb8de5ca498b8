#pragma once
// One Lua application with one telemetry window, for the tests of the screens that place and draw
// application windows: it registers the window in its init and notes every print call's area
// (in application units) in the global `prints`, as "<width>x<height>;".

#include <string>

#include <lua.h>

#include "lua/luaengine.h"
#include "luaprobe.h"
#include "model/config.h"
#include "runtime/sdram_allocator.h"

namespace luawindow {

inline const char APP[] = "window.lua";

inline uint32_t id()
{
    return uint32_t(Lua::getIdFromString(APP));
}

inline LuaAppList& list()
{
    static LuaAppList apps{1, true};
    return apps;
}

inline void stop()
{
    Lua::close();
    list().clear();
}

// Starts the application with window `window` of size code `size` labelled `label` (size 255:
// no application, the engine closed). Files go to ./Apps of the current folder.
inline void start(uint8_t window, uint8_t size, const char* label)
{
    stop();
    if (size == 255)
        return;
    if (get_used_size(sdram_heap) == 0)
        init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
    config.luaLimit = 1;
    luaprobe::writeApp(APP,
                       "return { init = function() system.registerTelemetry(" + std::to_string(window) + ", '"
                           + label + "', " + std::to_string(size)
                           + ", function(w, h) prints = (prints or '') .. w .. 'x' .. h .. ';' end) end }");
    LuaAppCfg entry;
    entry.appID = int32_t(id());
    list().append(entry);
    Lua::loadApps(&list(), false);
    Lua::runStep(Lua::APP_INIT, 1);
}

// What the print callback noted so far.
inline std::string prints()
{
    if (!Lua::L)
        return "";
    lua_getglobal(Lua::L, "prints");
    const char* text = lua_tostring(Lua::L, -1);
    std::string out = text ? text : "";
    lua_pop(Lua::L, 1);
    return out;
}

}  // namespace luawindow
