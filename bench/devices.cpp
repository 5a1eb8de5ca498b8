// Device descriptions: a full load of a generated large description (1,000 parameters, 200 items
// per page, 50 lists) from a real file, a page-only reload of it, the evaluation of typical
// show-if texts, and the page editor's 20-ms tick over its 200 items: the refresh timers, the
// visibility of every item, and its exchange (one merged read request and its answer).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "../tests/support/devicedescription.h"
#include "runtime/expr.h"
#include "runtime/ioc.h"
#include "runtime/stringcpp.h"
#include "telemetry/deviceexchange.h"
#include "telemetry/devicesettings.h"
#include "telemetry/devicestruct.h"

namespace {

// A user-data folder of its own with ./Devices/LARGE.jsn, made the current folder once.
Device largeDevice()
{
    static bool made = false;
    if (!made) {
        made = true;
        static char folder[] = "/tmp/orva-bench-devices-XXXXXX";
        if (!mkdtemp(folder) || chdir(folder) != 0 || mkdir("Devices", 0700) != 0)
            std::abort();
        std::atexit([] { std::filesystem::remove_all(folder); });
        std::ofstream("Devices/LARGE.jsn") << devicedescription::large(1000, 200, 50);
        setFileLogSink([](const char*) {});
    }
    Device d;
    d.id = 0x01020304;
    std::strcpy(d.name, "LARGE");
    d.hw = 259;
    d.protocol = 1;
    return d;
}

void BM_FullLoad(benchmark::State& state)
{
    Device d = largeDevice();
    DeviceSettings s;
    for (auto _ : state) {
        if (s.loadAllSettings(&d, 1, nullptr, true) != 0)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(s.params.count);
    }
    state.counters["params"] = s.params.count;
    state.counters["items"] = s.guiParams.count;
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond);

void BM_PageReload(benchmark::State& state)
{
    Device d = largeDevice();
    DeviceSettings s;
    if (s.loadAllSettings(&d, 1, nullptr, true) != 0)
        state.SkipWithError("load failed");
    uint8_t page = 1;
    for (auto _ : state) {
        page = page == 1 ? 2 : 1;
        if (s.loadAllSettings(&d, page, nullptr, false) != 0)
            state.SkipWithError("reload failed");
        benchmark::DoNotOptimize(s.guiParams.count);
    }
}
BENCHMARK(BM_PageReload)->Unit(benchmark::kMillisecond);

// p(n) is n, ver() is 0x0205, in(x, ...) tests membership.
int callback(const char* name, int argc, int* args, bool* ok, void*)
{
    *ok = true;
    if (std::strcmp(name, "p") == 0 && argc == 1)
        return args[0];
    if (std::strcmp(name, "ver") == 0)
        return 0x0205;
    if (std::strcmp(name, "in") == 0 && argc >= 2) {
        for (int i = 1; i < argc; i++)
            if (args[i] == args[0])
                return 1;
        return 0;
    }
    *ok = false;
    return 0;
}

void BM_ParseShowIf(benchmark::State& state)
{
    static const char* const texts[] = {
        "p(12) == 3",
        "in(p(5), 1, 4, 7)",
        "ver() >= 0x0203 && p(3) != 0",
        "(p(1) & 0x0F) == 2 || p(2) > 100",
        "p(40) * 10 / 4 - 2 >= 0b101",
    };
    String strings[5] = {texts[0], texts[1], texts[2], texts[3], texts[4]};
    Expr e(callback, nullptr);
    int64_t sum = 0;
    for (auto _ : state) {
        for (String& s : strings)
            sum += e.parseString(&s);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_ParseShowIf);

// The loaded page with every item refreshed now and then and half of the parameters read; with
// its show-if texts, or without them (the hidden rules decide).
DeviceSettings& loadedPage(bool showIf = true)
{
    static DeviceSettings pages[2];
    static bool loaded[2] = {};
    DeviceSettings& s = pages[showIf];
    if (!loaded[showIf]) {
        loaded[showIf] = true;
        Device d = largeDevice();
        if (s.loadAllSettings(&d, 1, nullptr, true) != 0)
            std::abort();
        for (unsigned i = 0; i < s.guiParams.count; i++) {
            s.guiParams.data[i].refresh = int16_t(100 * (1 + i % 10));
            if (!showIf)
                s.guiParams.data[i].showIf.clear();
        }
        for (unsigned i = 0; i < s.params.count; i += 2)
            s.params.data[i].flags |= PARAM_VALID;
    }
    return s;
}

void BM_RefreshGuiParams(benchmark::State& state)
{
    DeviceSettings& s = loadedPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.refreshGuiParams(20));
    state.SetItemsProcessed(state.iterations() * s.guiParams.count);
}
BENCHMARK(BM_RefreshGuiParams);

// Every item of the page: show-if texts on each (those of the generated page), or the hidden
// rules alone.
void BM_IsGuiItemVisible(benchmark::State& state)
{
    DeviceSettings& s = loadedPage(state.range(0) != 0);
    for (auto _ : state) {
        int visible = 0;
        for (unsigned i = 0; i < s.guiParams.count; i++)
            visible += s.isGuiItemVisible(&s.guiParams.data[i]);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * s.guiParams.count);
}
BENCHMARK(BM_IsGuiItemVisible)->Arg(1)->Arg(0);

}  // namespace

// The page editor's exchange over 200 parameters, none valid: one read request built by merging
// neighbours (the scan stops when the request is full), and a full answer taken in.
void BM_EditorExchange(benchmark::State& state)
{
    DeviceSettings s;
    for (int i = 0; i < 200; i++) {
        DevParam p;
        p.paramId = uint16_t(i + 1);
        p.addr = uint16_t(16 + i);
        p.size = 1;
        p.flags = PARAM_READABLE | PARAM_WRITABLE;
        s.params.append(p);
    }
    s.updateParamMapIndexes();
    uint8_t answer[DeviceExchange::REQUEST_LIMIT] = {16, 0, 19};
    DeviceExchange::RequestBuilder request;
    for (auto _ : state) {
        request.start(false, DeviceExchange::REQUEST_LIMIT);
        for (int i = 0; DevParam* p = s.getDeviceParam(i); i++)
            if (!(p->flags & PARAM_VALID) && !request.add(*p))
                break;
        const DeviceExchange::AnswerResult r = DeviceExchange::takeAnswer(s, answer, sizeof answer, false);
        for (int i = 0; i < 19; i++)
            s.params.data[i].flags = PARAM_READABLE | PARAM_WRITABLE;  // missing again
        benchmark::DoNotOptimize(r.taken);
    }
}
BENCHMARK(BM_EditorExchange);
