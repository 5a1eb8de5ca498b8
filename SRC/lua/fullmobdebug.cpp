#include "lua/fullmobdebug.h"

#include <lauxlib.h>
#include <lua.h>

#include "lua/embeddedchunk.h"
#include "lua/lualibs.h"
#include "lua/luasocketscripts.h"

namespace Lua {

int luaopen_mobdebug(lua_State* L)
{
    return loadEmbeddedChunk(L, chunk_mobdebug);
}

void luapreload_fullmobdebug(lua_State* L)
{
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L, luaopen_mobdebug);
    lua_setfield(L, -2, "mobdebug");
    lua_pop(L, 1);
}

}  // namespace Lua
