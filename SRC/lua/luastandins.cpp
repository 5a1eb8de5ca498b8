// What the engine calls of the libraries and forms that come later: the
// menu links and the telemetry windows (see SRC/STANDINS.md).

#include <cstring>

#include <lua.h>

#include "lua/luaengine.h"
#include "runtime/standinlog.h"

namespace Lua {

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
