// The `gpio` library: the transmitter's general-purpose pins. The host has none, so the calls
// check their arguments and do nothing; a pin always reads 0.

#include <lauxlib.h>
#include <lua.h>

#include "lua/lualibs.h"

namespace Lua {

namespace {

int gpio_mode(lua_State* L)
{
    luaL_checkinteger(L, 1);
    luaL_checkstring(L, 2);
    luaL_optstring(L, 3, "");
    return 0;
}

int gpio_read(lua_State* L)
{
    luaL_checkinteger(L, 1);
    lua_pushinteger(L, 0);
    return 1;
}

int gpio_write(lua_State* L)
{
    luaL_checkinteger(L, 1);
    luaL_checkinteger(L, 2);
    return 0;
}

}  // namespace

const luaL_Reg gpiolib[] = {
    {"mode", gpio_mode},
    {"read", gpio_read},
    {"write", gpio_write},
    {nullptr, nullptr},
};

int luaopen_gpio(lua_State* L)
{
    luaL_newlib(L, gpiolib);  // checks the runtime version first
    return 1;
}

}  // namespace Lua
