// The global `dir(path)`: the iterator of a generic for loop over a folder, giving each entry's
// name, kind ("folder" or "file") and size. The open folder lives in a "LuaDir" userdata, closed
// at the end of the listing or, for a loop left early, when the userdata is collected.

#include <cstring>

#include <lauxlib.h>
#include <lua.h>

#include "lua/lualibs.h"
#include "runtime/ioc.h"

namespace Lua {

namespace {

constexpr const char* LUA_DIR = "LuaDir";

struct Entry {
    char name[256];
    bool folder;
    uint32_t size;
};

// The next entry as plain data: the file API's entry holds a String, which must not live across
// a Lua call that may raise. False at the end of the listing or at an entry that cannot be read.
bool nextEntry(const char* path, DIR** handle, Entry* out)
{
    FileFolder entry;
    if (readDir(path, handle, &entry) != 0)
        return false;
    std::strncpy(out->name, entry.name.text, sizeof out->name - 1);
    out->name[sizeof out->name - 1] = '\0';
    out->folder = (entry.attributes & FILE_ATTR_FOLDER) != 0;
    out->size = entry.size;
    return true;
}

}  // namespace

int dir_iter(lua_State* L)
{
    const char* path = lua_tostring(L, lua_upvalueindex(1));
    auto** handle = static_cast<DIR**>(lua_touserdata(L, lua_upvalueindex(2)));
    Entry entry;
    if (!*handle || !nextEntry(path, handle, &entry)) {
        closeDir(handle);
        return 0;
    }
    lua_pushstring(L, entry.name);
    lua_pushstring(L, entry.folder ? "folder" : "file");
    lua_pushinteger(L, static_cast<lua_Integer>(entry.size));
    return 3;
}

// closeDir clears the handle, so a listing that ran to its end is not closed twice.
int dir_gc(lua_State* L)
{
    closeDir(static_cast<DIR**>(luaL_checkudata(L, 1, LUA_DIR)));
    return 0;
}

int l_dir(lua_State* L)
{
    if (lua_gettop(L) != 1)
        return luaL_error(L, "Arguments do not match");
    luaL_checktype(L, 1, LUA_TSTRING);
    auto** handle = static_cast<DIR**>(lua_newuserdata(L, sizeof(DIR*)));
    *handle = nullptr;
    luaL_setmetatable(L, LUA_DIR);
    if (openDir(lua_tostring(L, 1), handle) != 0)
        return 0;
    lua_pushvalue(L, 1);
    lua_insert(L, -2);
    lua_pushcclosure(L, dir_iter, 2);
    return 1;
}

int luaopen_dir(lua_State* L)
{
    luaL_newmetatable(L, LUA_DIR);
    lua_pushcfunction(L, dir_gc);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
    lua_register(L, "dir", l_dir);
    return 0;
}

}  // namespace Lua
