#pragma once
/* What the Lua runtime's C sources take from the firmware: where printed text goes and the
   large-buffer heap that the json module works in. Lua's luaconf.h includes this header (our
   patch), so every file built against Lua sees it, C and C++ alike. */

#include <stddef.h>

#include <luaconf.h>  // for a direct include; from luaconf.h itself this adds nothing

/* Every file must agree on the number types: one built without LUA_32BITS would silently
   read 8-byte integers from a 4-byte stack slot. */
#if !defined(LUA_32BITS)
#error "Lua is built with 32-bit numbers here: define LUA_32BITS (the lua53 target does)"
#endif
#ifdef __cplusplus
static_assert(sizeof(LUA_INTEGER) == 4 && sizeof(LUA_NUMBER) == 4, "32-bit Lua numbers");
#else
_Static_assert(sizeof(LUA_INTEGER) == 4 && sizeof(LUA_NUMBER) == 4, "32-bit Lua numbers");
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* print's text, its line ends, and the runtime's own error output (a format with one %s). */
void lua_writestring(const char* text, size_t length);
void lua_writeline(void);
void lua_writestringerror(const char* format, const char* text);

/* A long run of the pattern matcher, told to the instruction budget as one step of code: it may
   end the call as the budget's count hook does. Declared here at file scope: a C file includes
   this header before lua.h, and a first mention inside the parameter list would name another type. */
struct lua_State;
void luaport_matchsteps(struct lua_State* L);

/* Non-zero once the transmitter is switching off or the desktop asked the program to end: the
   socket library's waits, which the instruction budget cannot stop, end then. They look every
   LUAPORT_WAIT_SLICE seconds. */
int luaport_quitting(void);
#define LUAPORT_WAIT_SLICE 0.1

/* tlsf_malloc, tlsf_realloc and tlsf_free on sdram_heap, for C callers. */
void* luaport_heap_malloc(size_t size);
void* luaport_heap_realloc(void* block, size_t size);
void luaport_heap_free(void* block);

#ifdef __cplusplus
}
#endif

/* Defined, so lauxlib.h keeps its stdio defaults out. */
#define lua_writestring lua_writestring
#define lua_writeline lua_writeline
#define lua_writestringerror lua_writestringerror
