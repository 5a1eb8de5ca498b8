// What the engine calls of the libraries and forms that come later: the saved values, the
// per-step services, the menu links and the telemetry windows (see SRC/STANDINS.md).

#include <cstring>

#include <lua.h>

#include "lua/luaengine.h"
#include "runtime/json.h"
#include "runtime/standinlog.h"

namespace Lua {

void backupAppParams(Vector<LuaAppCfg>* list)
{
    StandInLog::record("Lua::backupAppParams", list ? list->count : -1);
}

void storeAppParams(LuaAppCfg&, AppData*)
{
}

void restoreAppParams(LuaAppCfg&, AppData&)
{
}

void releaseAppParams(LuaAppCfg&)
{
}

int loadFromJson(Model*, Vector<JsonKeyValue*>* members)
{
    StandInLog::record("Lua::loadFromJson", members ? members->count : -1);
    return 0;
}

void saveJson(Json& json, const Vector<LuaAppCfg>*)
{
    json.openArray();
    json.closeArray();
}

void serialTimerTick(lua_State*)
{
}

void LuaZtBusTick(lua_State*)
{
}

void checkExternalLink()
{
}

void appendLuaLinks(Frame*, int menu)
{
    StandInLog::record("Lua::appendLuaLinks", menu);
}

void appendLuaTelemetry(Vector<String*>& labels, Vector<TimerTelemList>&)
{
    StandInLog::record("Lua::appendLuaTelemetry", labels.count);
}

const TelemetryWindow* publishedValue = nullptr;

const TelemetryWindow* getTelemetry(uint32_t, uint8_t)
{
    return publishedValue;
}

void runPrintTelemetry(uint32_t, uint8_t window, DisplayAdapter*)
{
    StandInLog::record("Lua::runPrintTelemetry", window);
}

unsigned char lastZTStream[256] = {};
unsigned char lastZTStreamLength = 0;

void publishZTStream(const unsigned char* packet, unsigned char length)
{
    StandInLog::record("Lua::publishZTStream", length);
    lastZTStreamLength = packet ? length : 0;
    if (packet)
        std::memcpy(lastZTStream, packet, length);
}

void checkLuaImmediateForm()
{
    StandInLog::record("Lua::checkLuaImmediateForm");
}

}  // namespace Lua
