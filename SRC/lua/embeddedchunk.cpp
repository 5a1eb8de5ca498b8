/*
 * Compiles a built-in module on the caller's Lua stack and runs it there with the arguments
 * already present.
 */
#include "lua/embeddedchunk.h"

#include <lauxlib.h>
#include <lua.h>

namespace Lua {

int loadEmbeddedChunk(lua_State* L, const EmbeddedChunk& chunk)
{
    const int arguments = lua_gettop(L);
    if (luaL_loadbufferx(L, reinterpret_cast<const char*>(chunk.bytes), chunk.size, chunk.name, nullptr)
        != LUA_OK)
        return lua_error(L);
    // lua_call expects the function below its arguments.
    lua_insert(L, 1);
    lua_call(L, arguments, 1);
    return 1;
}

}  // namespace Lua
