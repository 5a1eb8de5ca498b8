// What the engine calls of the libraries and forms that come later: the
// telemetry stream (see SRC/STANDINS.md).

#include <cstring>

#include "lua/luaengine.h"
#include "runtime/standinlog.h"

namespace Lua {

unsigned char lastZTStream[256] = {};
unsigned char lastZTStreamLength = 0;

void publishZTStream(const unsigned char* packet, unsigned char length)
{
    StandInLog::record("Lua::publishZTStream", length);
    lastZTStreamLength = packet ? length : 0;
    if (packet)
        std::memcpy(lastZTStream, packet, length);
}

}  // namespace Lua
