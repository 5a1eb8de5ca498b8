#include "lua/luaport.h"

#include <cstdio>

#include "runtime/sdram_allocator.h"

// STAND-IN (Lua engine): lua_writestring, lua_writeline and lua_writestringerror write to
// the process's standard output and error output; the console and the log pane come with [LU2].
void lua_writestring(const char* text, size_t length)
{
    std::fwrite(text, 1, length, stdout);
}

void lua_writeline(void)
{
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void lua_writestringerror(const char* format, const char* text)
{
    std::fprintf(stderr, format, text);
    std::fflush(stderr);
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
