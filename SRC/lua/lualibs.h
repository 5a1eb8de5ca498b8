#pragma once
// The library set every application state opens (luaL_openlibs in linit.cpp): the openers of the
// program's own libraries and the preloaded modules. The standard libraries' openers, and the
// program's io library (luaopen_io, liolib.cpp), keep their names from lualib.h.

#include <lauxlib.h>
#include <lua.h>

namespace Lua {

// {global name, opener} in opening order, ended by an empty pair.
extern const luaL_Reg loadedlibs[];

int luaopen_system(lua_State* L);
int luaopen_lcd(lua_State* L);
int luaopen_form(lua_State* L);
int luaopen_cjson(lua_State* L);  // "json"
int luaopen_gps(lua_State* L);
int luaopen_gpio(lua_State* L);
int luaopen_serial(lua_State* L);
// Sets the global function `dir` and the "LuaDir" metatable; returns no module table.
int luaopen_dir(lua_State* L);

// Stores the loaders of LuaSocket's modules ("socket.core", "socket", ..., "mime.core") and of
// "mobdebug" in package.preload.
void luapreload_fullluasocket(lua_State* L);
void luapreload_fullmobdebug(lua_State* L);

}  // namespace Lua
