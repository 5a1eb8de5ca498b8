// The remote-debugger module "mobdebug" (mobdebug.lua, embedded as a precompiled chunk) as a
// preloaded module.

#include <lauxlib.h>
#include <lua.h>

#include "lua/embeddedchunk.h"
#include "lua/lualibs.h"
#include "lua/luasocketscripts.h"

namespace Lua {

constexpr lua_CFunction luaopen_mobdebug = loadChunk<chunk_mobdebug>;

void luapreload_fullmobdebug(lua_State* L)
{
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L, luaopen_mobdebug);
    lua_setfield(L, -2, "mobdebug");
    lua_pop(L, 1);
}

}  // namespace Lua
