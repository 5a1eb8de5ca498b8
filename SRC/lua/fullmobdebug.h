#pragma once
// The remote debugger module "mobdebug" (mobdebug.lua) as a preloaded module.

struct lua_State;

namespace Lua {

int luaopen_mobdebug(lua_State* L);

}  // namespace Lua
