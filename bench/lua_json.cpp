// The applications' json module in a Lua state on the TLSF heap, as the engine runs it: encode
// and decode of a 1,000-entry table and of a document of about 100 kB.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "runtime/sdram_allocator.h"

namespace {

void* heapAllocator(void*, void* block, size_t, size_t size)
{
    if (size == 0) {
        tlsf_free(block, sdram_heap);
        return nullptr;
    }
    return tlsf_realloc(block, size, sdram_heap);
}

// A state with the library set and the fixtures as globals: `entries`, a table of 1,000 records,
// and `document` with `big`, JSON text of about 100 kB and the table it decodes to.
const char* FIXTURES = R"(
entries = {}
for i = 1, 1000 do
  entries[i] = {id = i, name = "sensor " .. i, value = i * 0.25, active = i % 2 == 0}
end
local rows = {}
for i = 1, 1400 do
  rows[i] = {time = i * 20, alt = i * 1.5, speed = 12.5, label = "row", flags = {1, 2, 3}}
end
document = json.encode({log = rows})
big = json.decode(document)
)";

class LuaJson : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override
    {
        if (get_used_size(sdram_heap) == 0)
            init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
        L = lua_newstate(heapAllocator, nullptr);
        luaL_openlibs(L);
        if (luaL_dostring(L, FIXTURES) != LUA_OK) {
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
            std::abort();
        }
    }
    void TearDown(const benchmark::State&) override { lua_close(L); }

    // Calls json.<function>(global) once.
    void call(const char* function, const char* global)
    {
        lua_getglobal(L, "json");
        lua_getfield(L, -1, function);
        lua_getglobal(L, global);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
            std::abort();
        }
        lua_pop(L, 2);
    }

    size_t documentBytes()
    {
        lua_getglobal(L, "document");
        const size_t n = lua_rawlen(L, -1);
        lua_pop(L, 1);
        return n;
    }

    lua_State* L = nullptr;
};

BENCHMARK_F(LuaJson, EncodeTable1000)(benchmark::State& state)
{
    for (auto _ : state)
        call("encode", "entries");
}

BENCHMARK_F(LuaJson, EncodeDocument100k)(benchmark::State& state)
{
    for (auto _ : state)
        call("encode", "big");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * documentBytes()));
}

BENCHMARK_F(LuaJson, DecodeDocument100k)(benchmark::State& state)
{
    for (auto _ : state)
        call("decode", "document");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * documentBytes()));
}

BENCHMARK_F(LuaJson, DecodeTable1000)(benchmark::State& state)
{
    luaL_dostring(L, "entriesText = json.encode(entries)");
    for (auto _ : state)
        call("decode", "entriesText");
}

}  // namespace
