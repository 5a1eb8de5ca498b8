// The library set of an application state: the standard libraries, the function-style io
// library, the application libraries, the global `dir` and the preloaded modules.

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "lua/lualibs.h"

namespace Lua {

const luaL_Reg loadedlibs[] = {
    {"_G", luaopen_base},
    {LUA_LOADLIBNAME, luaopen_package},
    {LUA_TABLIBNAME, luaopen_table},
    {LUA_IOLIBNAME, luaopen_io},
    {LUA_STRLIBNAME, luaopen_string},
    {LUA_UTF8LIBNAME, luaopen_utf8},
    {LUA_DBLIBNAME, luaopen_debug},
    {LUA_COLIBNAME, luaopen_coroutine},
    {LUA_OSLIBNAME, luaopen_os},
    {LUA_MATHLIBNAME, luaopen_math},
    {"system", luaopen_system},
    {"lcd", luaopen_lcd},
    {"form", luaopen_form},
    {"json", luaopen_cjson},
    {"gps", luaopen_gps},
    {"gpio", luaopen_gpio},
    {"serial", luaopen_serial},
    {nullptr, nullptr},
};

}  // namespace Lua

// Each library goes into package.loaded and becomes the global of its name.
void luaL_openlibs(lua_State* L)
{
    for (const luaL_Reg* lib = Lua::loadedlibs; lib->func; lib++) {
        luaL_requiref(L, lib->name, lib->func, 1);
        lua_pop(L, 1);
    }
    Lua::luaopen_dir(L);
    Lua::luapreload_fullluasocket(L);
    Lua::luapreload_fullmobdebug(L);
}
