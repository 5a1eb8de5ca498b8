#pragma once
// LuaSocket as preloaded modules: its C cores and its Lua modules, embedded as precompiled
// chunks (generated luasocketscripts.h), loaded by `require`.

struct lua_State;

namespace Lua {

int luaopen_socket(lua_State* L);
int luaopen_socket_ftp(lua_State* L);
int luaopen_socket_http(lua_State* L);
int luaopen_socket_headers(lua_State* L);
int luaopen_socket_smtp(lua_State* L);
int luaopen_socket_tp(lua_State* L);
int luaopen_socket_url(lua_State* L);
int luaopen_socket_mbox(lua_State* L);
int luaopen_mime(lua_State* L);
int luaopen_ltn12(lua_State* L);

}  // namespace Lua
