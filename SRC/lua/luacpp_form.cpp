// The `form` library of the applications.

#include <lauxlib.h>
#include <lua.h>

#include "lua/lualibs.h"

namespace Lua {

// STAND-IN (Lua engine): luaopen_form returns an empty table; the functions come with [LU6].
int luaopen_form(lua_State* L)
{
    luaL_checkversion(L);
    lua_newtable(L);
    return 1;
}

}  // namespace Lua
