#pragma once
// The serial library's state: which application holds the port and its read callback.

#include <cstdint>

#include <lauxlib.h>

namespace Lua {

extern int32_t SerialAppID;  // the application that opened the port; 0 none
extern int32_t SerialRef;    // registry reference of the read callback; NO_REF none
extern const luaL_Reg seriallib[];

// Pushes every byte the receive buffer holds as one string, emptying it: the callback's argument.
int rxCb(lua_State* L);

}  // namespace Lua
