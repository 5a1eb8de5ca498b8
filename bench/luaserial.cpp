// The serial library's share of an engine step: one step with the port open and nothing on the
// line (the poll of an idle port), and the hand-off of a full receive buffer (9,999 bytes) to the
// owner's callback as one string.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lua/luaappcfg.h"
#include "lua/luaengine.h"
#include "lua/luaserial.h"
#include "lua/serialportwrapper.h"
#include "model/config.h"
#include "runtime/sdram_allocator.h"

namespace {

// One application that opens the follower side of a fresh pseudo-terminal and counts what its
// callback gets.
class LuaSerialStep : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override
    {
        if (get_used_size(sdram_heap) == 0)
            init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
        leader = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (leader < 0 || grantpt(leader) != 0 || unlockpt(leader) != 0)
            std::abort();
        const std::string code = std::string("return { init = function() h = serial.init('") + ptsname(leader)
            + "', 115200) serial.onRead(h, function(s) got = #s end) end }";
        char folder[] = "/tmp/orva-bench-serial-XXXXXX";
        if (!mkdtemp(folder) || chdir(folder) != 0 || mkdir("Apps", 0700) != 0)
            std::abort();
        if (FILE* f = std::fopen("Apps/serial.lua", "w")) {
            std::fputs(code.c_str(), f);
            std::fclose(f);
        }
        LuaAppList list(1, true);
        LuaAppCfg entry;
        entry.appID = Lua::getIdFromString("serial.lua");
        list.append(entry);
        config.debugMode = 0;
        config.luaLimit = 1;
        if (Lua::loadApps(&list, false) != 0 || Lua::runStep(Lua::APP_INIT, 1) != 0 || !serial.configured)
            std::abort();
    }
    void TearDown(const benchmark::State&) override
    {
        Lua::close();
        serial.deInit();
        close(leader);
    }

private:
    int leader = -1;
};

BENCHMARK_DEFINE_F(LuaSerialStep, SilentPort)(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Lua::runStep(Lua::APP_LOOP, 0));
}
BENCHMARK_REGISTER_F(LuaSerialStep, SilentPort);

BENCHMARK_DEFINE_F(LuaSerialStep, FullBufferToCallback)(benchmark::State& state)
{
    const std::vector<uint8_t> bytes(SerialPortWrapper::BUFFER_BYTES, 0x5A);
    for (auto _ : state) {
        state.PauseTiming();
        serial.buf.clear();
        serial.buf.write(bytes.data(), uint32_t(bytes.size()));
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            Lua::runLuaCb(uint32_t(Lua::SerialAppID), Lua::SerialRef, nullptr, Lua::rxCb));
    }
}
BENCHMARK_REGISTER_F(LuaSerialStep, FullBufferToCallback);

}  // namespace
