/*
 * Connects the Lua runtime's C code to the firmware: each function hands its arguments on to the
 * engine's output and budget functions, to the sdram allocator or to the shutdown checks, and
 * keeps no state of its own.
 */
#include "lua/luaport.h"

#include "lua/luaengine.h"
#include "lua/luaoperation.h"
#include "runtime/hostcontrols.h"
#include "runtime/sdram_allocator.h"

// The runtime's print: the text ends at its first zero byte.
void lua_writestring(const char* text, size_t)
{
    Lua::writestring(text, false);
}

void lua_writeline(void)
{
    Lua::writestring("\n", false);
}

void lua_writestringerror(const char* format, const char* text)
{
    Lua::writeError(format, text);
}

void luaport_matchsteps(lua_State* L)
{
    Lua::countBudgetStep(L);
}

int luaport_quitting(void)
{
    // firmwareTurningOff may be unset, so it is tested before it is called.
    return (firmwareTurningOff && firmwareTurningOff()) || hostQuitRequested();
}

void* luaport_heap_malloc(size_t size)
{
    return sdram_malloc(size);
}

void* luaport_heap_realloc(void* block, size_t size)
{
    return sdram_realloc(block, size);
}

void luaport_heap_free(void* block)
{
    sdram_free(block);
}
