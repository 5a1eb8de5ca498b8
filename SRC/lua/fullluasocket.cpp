#include "lua/fullluasocket.h"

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

int luaopen_socket(lua_State* L)
{
    return loadEmbeddedChunk(L, chunk_socket);
}

int luaopen_socket_ftp(lua_State* L)
{
    return loadEmbeddedChunk(L, chunk_socket_ftp);
}

int luaopen_socket_http(lua_State* L)
{
    return loadEmbeddedChunk(L, chunk_socket_http);
}

int luaopen_socket_headers(lua_State* L)
{
    return loadEmbeddedChunk(L, chunk_socket_headers);
}

int luaopen_socket_smtp(lua_State* L)
{
    return loadEmbeddedChunk(L, chunk_socket_smtp);
}

int luaopen_socket_tp(lua_State* L)
{
    return loadEmbeddedChunk(L, chunk_socket_tp);
}

int luaopen_socket_url(lua_State* L)
{
    return loadEmbeddedChunk(L, chunk_socket_url);
}

int luaopen_socket_mbox(lua_State* L)
{
    return loadEmbeddedChunk(L, chunk_socket_mbox);
}

int luaopen_mime(lua_State* L)
{
    return loadEmbeddedChunk(L, chunk_mime);
}

int luaopen_ltn12(lua_State* L)
{
    return loadEmbeddedChunk(L, chunk_ltn12);
}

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
