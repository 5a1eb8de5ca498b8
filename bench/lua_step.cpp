// One engine step as the tick runs it: every application's loop of about 500 instructions and the
// full collection after them, with 1, 5 and 10 applications; one stored callback through
// runLuaCb; and an application reading a full sensor list of 80 records with system.getSensors.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lua/luaappcfg.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "runtime/sdram_allocator.h"

namespace {

// A loop of about 500 virtual-machine instructions: a numeric for with an empty body.
const char* const APP = "return { loop = function() for i = 1, 500 do end end,"
                        " }";

// The applications in ./Apps of a temporary folder, listed and started.
class LuaStep : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State& state) override { start(APP, int(state.range(0))); }
    void TearDown(const benchmark::State&) override { Lua::close(); }

protected:
    static void start(const char* code, int apps)
    {
        if (get_used_size(sdram_heap) == 0)
            init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
        char folder[] = "/tmp/orva-bench-lua-XXXXXX";
        if (!mkdtemp(folder) || chdir(folder) != 0 || mkdir("Apps", 0700) != 0)
            std::abort();
        LuaAppList list(10, true);
        for (int i = 0; i < apps; i++) {
            const std::string name = "app" + std::to_string(i) + ".lua";
            if (FILE* f = std::fopen(("Apps/" + name).c_str(), "w")) {
                std::fputs(code, f);
                std::fclose(f);
            }
            LuaAppCfg entry;
            entry.appID = Lua::getIdFromString(name.c_str());
            list.append(entry);
        }
        config.debugMode = 0;
        config.luaLimit = 1;
        if (Lua::loadApps(&list, false) != 0 || Lua::runStep(Lua::APP_INIT, 1) != 0)
            std::abort();
    }
};

BENCHMARK_DEFINE_F(LuaStep, LoopStep)(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Lua::runStep(Lua::APP_LOOP, 0));
}
BENCHMARK_REGISTER_F(LuaStep, LoopStep)->Arg(1)->Arg(5)->Arg(10);

// A stored function with two integer arguments, as the form and device callbacks are called.
BENCHMARK_DEFINE_F(LuaStep, Callback)(benchmark::State& state)
{
    Lua::AppData* app = Lua::getApp(0);
    // The loop function stands in for a stored callback: the same call path.
    const int ref = app->loopRef;
    for (auto _ : state)
        benchmark::DoNotOptimize(Lua::runLuaCb(app->appID, ref, "ii", 1, 2));
}
BENCHMARK_REGISTER_F(LuaStep, Callback)->Arg(1);

// The model's full sensor list (80 records of 16 devices, each device's name record first); the
// application's loop reads it whole.
class LuaSensors : public LuaStep {
public:
    void SetUp(const benchmark::State&) override
    {
        config.model.telemDetect.clear();
        for (uint32_t i = 0; i < 80; i++) {
            Telemetry t(0x1000 + i / 5, uint8_t(i % 5));
            std::snprintf(t.label, sizeof t.label, "Sensor %u", unsigned(i));
            t.decimals = uint8_t(i % 3);
            t.value = int32_t(i * 37);
            t.age = 0;
            config.model.telemDetect.append(t);
        }
        start("return { loop = function() local s = system.getSensors() end }", 1);
    }
    void TearDown(const benchmark::State&) override
    {
        Lua::close();
        config.model.telemDetect.clear();
    }
};

BENCHMARK_DEFINE_F(LuaSensors, GetSensors)(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Lua::runStep(Lua::APP_LOOP, 0));
}
BENCHMARK_REGISTER_F(LuaSensors, GetSensors);

}  // namespace
