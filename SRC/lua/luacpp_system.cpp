// The `system` library of the applications.

#include <lauxlib.h>
#include <lua.h>

#include "lua/lualibs.h"

namespace Lua {

// STAND-IN (Lua engine): luaopen_system returns an empty table; the functions come with [LU3].
int luaopen_system(lua_State* L)
{
    luaL_checkversion(L);
    lua_newtable(L);
    return 1;
}

}  // namespace Lua
