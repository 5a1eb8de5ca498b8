// LuaSocket as preloaded modules: its C cores and its Lua modules, embedded as precompiled chunks
// (the generated lua/luasocketscripts.h), loaded by `require`.

#include <lauxlib.h>
#include <lua.h>

#include "lua/embeddedchunk.h"
#include "lua/lualibs.h"
#include "lua/luasocketscripts.h"

// LuaSocket's C cores (socket/core and mime/core of the lua53 library).
extern "C" {
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace Lua {

// The loaders of LuaSocket's Lua modules.
constexpr lua_CFunction luaopen_socket = loadChunk<chunk_socket>;
constexpr lua_CFunction luaopen_socket_ftp = loadChunk<chunk_socket_ftp>;
constexpr lua_CFunction luaopen_socket_http = loadChunk<chunk_socket_http>;
constexpr lua_CFunction luaopen_socket_headers = loadChunk<chunk_socket_headers>;
constexpr lua_CFunction luaopen_socket_smtp = loadChunk<chunk_socket_smtp>;
constexpr lua_CFunction luaopen_socket_tp = loadChunk<chunk_socket_tp>;
constexpr lua_CFunction luaopen_socket_url = loadChunk<chunk_socket_url>;
constexpr lua_CFunction luaopen_socket_mbox = loadChunk<chunk_socket_mbox>;
constexpr lua_CFunction luaopen_mime = loadChunk<chunk_mime>;
constexpr lua_CFunction luaopen_ltn12 = loadChunk<chunk_ltn12>;

// In this order into package.preload.
void luapreload_fullluasocket(lua_State* L)
{
    static const luaL_Reg modules[] = {
        {"socket.core", luaopen_socket_core},
        {"socket", luaopen_socket},
        {"socket.ftp", luaopen_socket_ftp},
        {"socket.http", luaopen_socket_http},
        {"socket.headers", luaopen_socket_headers},
        {"socket.smtp", luaopen_socket_smtp},
        {"socket.tp", luaopen_socket_tp},
        {"socket.url", luaopen_socket_url},
        {"socket.mbox", luaopen_socket_mbox},
        {"mime", luaopen_mime},
        {"ltn12", luaopen_ltn12},
        {"mime.core", luaopen_mime_core},
        {nullptr, nullptr},
    };
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    luaL_setfuncs(L, modules, 0);
    lua_pop(L, 1);
}

}  // namespace Lua
