#pragma once
// A Lua module compiled into the program as a precompiled chunk, and the package.preload loader
// that runs it.

#include <cstddef>

struct lua_State;

namespace Lua {

struct EmbeddedChunk {
    const char* name;  // the chunk name it is loaded under ("socket/http.lua")
    const unsigned char* bytes;
    size_t size;
};

// Loads `chunk` (text or binary) and calls it with the arguments that `require` passed to the
// loader; returns its one result. A chunk that does not load raises its error.
int loadEmbeddedChunk(lua_State* L, const EmbeddedChunk& chunk);

// The package.preload loader (a lua_CFunction) of one embedded chunk.
template<const EmbeddedChunk& chunk> int loadChunk(lua_State* L)
{
    return loadEmbeddedChunk(L, chunk);
}

}  // namespace Lua
