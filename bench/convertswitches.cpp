// One redraw of the controls assignment screen through the form manager on a rich model: the
// focused row's control is used by every function, logical switch, flight mode and mix, so the
// right pane walks and deduplicates well over a hundred uses each frame.

#include "benchhost.h"
#include "redrawontop.h"

#include "forms/formheader.h"
#include "gui/formmanager.h"
#include "model/config.h"
#include "model/formconvertswitches.h"
#include "runtime/globals.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int16_t SA = 9;
constexpr int FUNCTIONS = 20;
constexpr int MIXES = 10;

void useSa(SwitchItem& s)
{
    s.setSwitchFunc(int8_t(SA - 1), SA, 3000);
}

// Sa everywhere, the sticks on the functions, three flight modes.
void buildRichModel(Model& m)
{
    m.functions.clear();
    for (int f = 0; f < FUNCTIONS; f++) {
        ModelFunction fn;
        fn.code = int16_t(f + 1);
        char label[16];
        std::snprintf(label, sizeof label, "Function %d", f + 1);
        fn.label = label;
        fn.control.setProportionalFunc(int8_t(f % 4), int16_t(f % 4 + 1));
        useSa(fn.trimControl);
        m.functions.append(fn);
    }
    for (unsigned i = 0; i < m.logSwitches.count; i++) {
        useSa(m.logSwitches[i].input1);
        useSa(m.logSwitches[i].input2);
    }
    m.flightModeCount = 3;
    for (int i = 0; i < m.flightModeCount; i++) {
        FlightMode& fm = m.flightModes[i];
        useSa(fm.sw);
        fm.functionSpecs.clear();
        fm.mixValues.clear();
        for (int f = 0; f < FUNCTIONS; f++) {
            fm.functionSpecs.append(FunctionSpec(m.functions[f].code));
            useSa(fm.functionSpecs[f].drSwitch);
        }
        for (int x = 0; x < MIXES; x++) {
            fm.mixValues.append(FunctionMix());
            useSa(fm.mixValues[x].sw);
        }
    }
}

void BM_ConvertSwitchesRedraw(benchmark::State& state)
{
    setUpBenchHost("bench_convertswitches");
    buildRichModel(config.model);
    config.model.transmitterDifferent = 3865;
    redrawOnTop(state, [] {
        auto* form = new FormConvertSwitches(&config.model);
        // The rows are P1..P4 and Sa: focus Sa, the last.
        for (int r = 1; r < form->rowCount(); r++)
            form->focusNext();
        return form;
    });
}
BENCHMARK(BM_ConvertSwitchesRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
