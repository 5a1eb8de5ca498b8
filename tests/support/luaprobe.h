#pragma once
// Small Lua applications for the tests of the screens and services that start and stop the
// engine: written into ./Apps of the current (temporary) user-data folder and listed in a model.

#include <cstdio>
#include <string>
#include <vector>

#include <lauxlib.h>
#include <lua.h>

#include "lua/luaapps.h"
#include "lua/luaengine.h"
#include "model/model.h"
#include "runtime/ioc.h"

namespace luaprobe {

// Writes ./Apps/<name> with the given code.
inline void writeApp(const char* name, const std::string& code)
{
    createDir("./Apps");
    const std::string path = std::string("./Apps/") + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(code.data(), 1, code.size(), f);
        std::fclose(f);
    }
}

// Lists the application file `name` in the model; its id.
inline uint32_t list(Model& model, const char* name)
{
    const uint32_t id = uint32_t(Lua::getIdFromString(name));
    LuaAppCfg entry;
    entry.appID = int32_t(id);
    model.lua.append(entry);
    return id;
}

constexpr int KEPT_VALUE = 7;

// An application that prints "init <value>" and "destroy", listed in the model with one saved
// value, "kept" = KEPT_VALUE.
inline uint32_t installProbe(Model& model)
{
    writeApp("probe.lua",
             "return { name = 'Probe', version = '1.0',"
             " init = function(v) print('init ' .. v) end,"
             " destroy = function() print('destroy') end }");
    const uint32_t id = list(model, "probe.lua");
    model.lua.data[model.lua.count - 1].params = Lua::DynamicParam::fromInt(id, "kept", KEPT_VALUE);
    return id;
}

// The probe's saved value "kept" as the model would save it now (the running engine's table
// copied back first), or -1 when it was lost.
inline int keptValue(Model& model)
{
    const uint32_t id = uint32_t(Lua::getIdFromString("probe.lua"));
    Lua::backupAppParams(&model.lua);
    for (unsigned i = 0; i < model.lua.count; i++) {
        if (uint32_t(model.lua.data[i].appID) != id)
            continue;
        for (const Lua::DynamicParam* p = model.lua.data[i].params; p; p = p->next)
            if (p->name && std::string(p->name) == "kept" && p->type == Lua::PARAM_INTEGER)
                return p->value.integer;
    }
    return -1;
}

// The console's lines that hold text, oldest first; error lines start with "E:".
inline std::vector<std::string> consoleLines()
{
    std::vector<std::string> lines;
    for (int age = 0; age < Lua::CONSOLE_LINES; age++) {
        const char* text = Lua::getTextLine(age);
        if (text && *text)
            lines.push_back((Lua::isErrorLine(age) ? "E:" : "") + std::string(text));
    }
    return lines;
}

// Registers a log variable of application `appID` whose value function runs `body` (Lua code
// ending in a return), as system.registerLogVariable does; its position + 1, 0 when refused.
inline int addLogVariable(uint32_t appID, const char* name, const char* unit, const std::string& body)
{
    const std::string code = "return function(i) " + body + " end";
    if (!Lua::L || luaL_loadstring(Lua::L, code.c_str()) != LUA_OK || lua_pcall(Lua::L, 0, 1, 0) != LUA_OK) {
        lua_settop(Lua::L, 0);
        return 0;
    }
    Lua::AppLogVar var;
    var.appID = appID;
    var.ref = luaL_ref(Lua::L, LUA_REGISTRYINDEX);
    std::snprintf(var.name, sizeof var.name, "%s", name);
    std::snprintf(var.unit, sizeof var.unit, "%s", unit);
    if (Lua::luaLoggedData.append(var))
        return 0;
    return Lua::luaLoggedData.count;
}

}  // namespace luaprobe
