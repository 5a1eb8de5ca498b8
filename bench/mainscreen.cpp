// One full redraw of the main screen through the form manager: the header, the tiles of one page
// and the model panel. The fixture model's first page, and the pages of a model built here with
// every tile kind: single and double value tiles, trims, antennas, memory and the terminal box.

#include "benchhost.h"
#include "redrawontop.h"
#include "stillscreen.h"
#include "testpaths.h"

#include "forms/formmainpage.h"
#include "model/config.h"
#include "runtime/globals.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr uint32_t SENSOR = 0x00A40001;

// Redraws `page` of the current model's main screen for as long as the benchmark runs.
void redrawPage(benchmark::State& state, int pageIndex)
{
    redrawOnTop(state, [pageIndex] {
        auto* page = new FormMainPage();
        page->currentPage = int16_t(pageIndex);
        page->lastPage = int16_t(pageIndex);
        return page;
    });
}

bool loadFixtureModel(benchmark::State& state)
{
    if (config.model.load(
            (std::string(testpaths::sourceDir()) + "/tests/host/fixtures/mainscreen/Model/0001Test.jsn")
                .c_str(),
            true)
        == 0)
        return true;
    state.SkipWithError("the main-screen fixture model cannot be loaded");
    return false;
}

void BM_MainScreenRedraw(benchmark::State& state)
{
    setUpBenchHost("bench_mainscreen");
    if (loadFixtureModel(state))
        redrawPage(state, 0);
}
BENCHMARK(BM_MainScreenRedraw)->Unit(benchmark::kMicrosecond);

// One 20 ms tick of the form manager over an unchanged main screen: its timers, its keys and
// the redraws it makes of a picture that does not change (argument 1: every redraw drawn, as
// before redraws of an unchanged screen were left out).
void BM_MainScreenUnchangedTick(benchmark::State& state)
{
    setUpBenchHost("bench_mainscreen");
    if (loadFixtureModel(state))
        tickStillScreen(state, new FormMainPage(), state.range(0) != 0);
}
BENCHMARK(BM_MainScreenUnchangedTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void addItem(Model& m, uint8_t flags, int32_t id, uint8_t param = 0)
{
    TimerTelemList t;
    t.flags = flags;
    t.id = id;
    t.param = param;
    m.flightModes[0].displayedItems.append(t);
}

// Page 0: six single value tiles; page 1: double value tiles; page 2: trims, antennas and memory
// in both sizes; page 3: the terminal box.
void buildEveryTileModel()
{
    Model& m = config.model;
    m.flightModes[0].displayedItems.count = 0;
    m.runState = 4;
    m.timers.clear();
    Timer t;
    t.id = 1;
    t.label.assign("Flight");
    t.time = 3723400;
    m.timers.append(t);
    m.telemDetect.clear();
    Telemetry device(SENSOR, 0);
    std::strcpy(device.label, "Rx");
    m.telemDetect.append(device);
    Telemetry value(SENSOR, 1);
    std::strcpy(value.label, "Volt");
    std::memcpy(value.unit, "V", 1);
    value.decimals = 2;
    value.value = value.shownValue = 512;
    value.age = 0;
    m.telemDetect.append(value);
    std::memcpy(vandrelText1, "Terminal line 1 ", 16);

    for (int32_t fixed : {1, 4, 5, 10})
        addItem(m, DISPLAYED_TILE, fixed);
    addItem(m, DISPLAYED_TIMER, 1);
    addItem(m, DISPLAYED_TELEMETRY, int32_t(SENSOR), 1);
    addItem(m, DISPLAYED_TIMER | DISPLAYED_DBL_SIZE, 1);
    addItem(m, DISPLAYED_TELEMETRY | DISPLAYED_DBL_SIZE, int32_t(SENSOR), 1);
    addItem(m, DISPLAYED_TILE | DISPLAYED_DBL_SIZE, 9);
    addItem(m, DISPLAYED_TILE | DISPLAYED_DBL_SIZE, 8);
    addItem(m, DISPLAYED_TILE, 8);
    addItem(m, DISPLAYED_TILE, 6);
    addItem(m, DISPLAYED_TILE | DISPLAYED_DBL_SIZE, 2);
    addItem(m, DISPLAYED_TILE | DISPLAYED_DBL_SIZE, 13);
    addItem(m, DISPLAYED_TILE, 7);
}

void BM_MainScreenTilePage(benchmark::State& state)
{
    setUpBenchHost("bench_mainscreen");
    buildEveryTileModel();
    redrawPage(state, int(state.range(0)));
}
BENCHMARK(BM_MainScreenTilePage)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
