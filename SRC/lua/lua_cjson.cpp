// The `json` library: lua-cjson's encoder and decoder at their default settings, with our
// patches (cmake/patches/lua-cjson): seven significant digits for floats, integers exact, and
// working memory on the large-buffer heap.

#include <lauxlib.h>
#include <lua.h>

#include "lua/lualibs.h"

// lua-cjson's entry points (made visible to us by our patch).
extern "C" {
int json_encode(lua_State* L);
int json_decode(lua_State* L);
void json_create_config(lua_State* L);
void fpconv_init(void);
}

namespace Lua {

const luaL_Reg cjson_map[] = {
    {"encode", json_encode},
    {"decode", json_decode},
    {nullptr, nullptr},
};

// Both functions share one configuration userdata as their upvalue, as lua-cjson's own module
// table does.
int luaopen_cjson(lua_State* L)
{
    luaL_checkversion(L);
    fpconv_init();
    lua_createtable(L, 0, 2);
    json_create_config(L);
    luaL_setfuncs(L, cjson_map, 1);
    return 1;
}

}  // namespace Lua
