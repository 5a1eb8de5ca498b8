// One redraw of the dual rate and exponential editor through the form manager, as its 100 ms
// timer asks for it: the rows, the graph with its rate lines, the 32-point curve stroked by the
// form's own Poly, the live marker and the texts. The stick stands off centre and the rates and
// expos are asymmetric, so every part draws.

#include "benchhost.h"
#include "redrawontop.h"

#include "forms/formdrexpoedit.h"
#include "forms/formheader.h"
#include "gui/formmanager.h"
#include "model/config.h"
#include "runtime/globals.h"

#include <benchmark/benchmark.h>

namespace {

void buildModel(Model& m)
{
    m.functions.clear();
    ModelFunction ail;
    ail.code = FUNC_AILERON;
    ail.label = "Ailerons";
    ail.control.setProportionalFunc(0, 1);
    m.functions.append(ail);
    m.flightModeCount = 1;
    FlightMode& fm = m.flightModes[0];
    fm.functionSpecs.clear();
    fm.functionSpecs.append(FunctionSpec(FUNC_AILERON));
    fm.functionSpecs[0].setRawDrExpo(70, 110, 35, -20, 0);
}

void BM_DrExpoEditRedraw(benchmark::State& state)
{
    setUpBenchHost("bench_drexpoedit");
    buildModel(config.model);
    redrawOnTop(state, [] {
        auto* form = new FormDrExpoEdit(nullptr, 0);
        form->liveInput = 1700;
        form->liveOutput = 1300;
        return form;
    });
}

}  // namespace

BENCHMARK(BM_DrExpoEditRedraw)->Unit(benchmark::kMicrosecond);
