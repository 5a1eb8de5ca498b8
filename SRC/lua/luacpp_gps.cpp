// The `gps` library of the applications.

#include <lauxlib.h>
#include <lua.h>

#include "lua/lualibs.h"

namespace Lua {

// STAND-IN (Lua engine): luaopen_gps returns an empty table; the functions come with [LU7].
int luaopen_gps(lua_State* L)
{
    luaL_checkversion(L);
    lua_newtable(L);
    return 1;
}

}  // namespace Lua
