// One full redraw of the main screen through the form manager: the header, the six tiles of the
// first page of the main-screen fixture model and the model panel.

#include "benchhost.h"

#include "forms/formheader.h"
#include "forms/formmainpage.h"
#include "gui/formmanager.h"
#include "model/config.h"
#include "runtime/globals.h"

#include <benchmark/benchmark.h>

namespace {

void BM_MainScreenRedraw(benchmark::State& state)
{
    setUpBenchHost("bench_mainscreen");
    if (config.model.load(ORVA_SOURCE_DIR "/tests/host/fixtures/mainscreen/Model/0001Test.jsn", true) != 0) {
        state.SkipWithError("the main-screen fixture model cannot be loaded");
        return;
    }
    FormManager* manager = FormManager::instance();
    FormHeader header;
    manager->setHeader(&header);
    auto* page = new FormMainPage();
    formVec.append(page);
    for (auto _ : state)
        manager->redraw();
    formVec.removeLast();
    delete page;
    manager->setHeader(nullptr);
}
BENCHMARK(BM_MainScreenRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
