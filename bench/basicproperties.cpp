// One redraw of the model set-up screens with live drawings: "Basic Properties" of an aeroplane
// (wing and tail previews) and of a helicopter (the swash plate with four servo arms), and
// "Swash Mix" with the ring on (its picture reads the model's outputs on every redraw).

#include "benchhost.h"

#include "forms/formbasicproperties.h"
#include "forms/formswashmix.h"
#include "gui/display.h"
#include "gui/formmanager.h"
#include "gui/selectbox.h"
#include "model/config.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The form's content area as the form manager gives it.
void redraw(Form& form, benchmark::State& state)
{
    DisplayAdapter root(nullptr);
    DisplayAdapter area(&root);
    area.setDimensions(10, 82, 460, 343);
    for (auto _ : state)
        form.printForm(&area);
}

void BM_BasicPropertiesRedraw(benchmark::State& state)
{
    setUpBenchHost("bench_basicproperties");
    FormManager::instance();
    Model& m = config.model;
    const bool heli = state.range(0) != 0;
    m.modelType = heli ? MODEL_HELI : MODEL_AERO;
    m.creationFlags = 0;
    m.wingType = 6;
    m.tailType = 2;
    m.swashType = 1;
    m.heli = 0;
    std::unique_ptr<FormBasicProperties> form(new FormBasicProperties(nullptr));
    redraw(*form, state);
    state.SetLabel(heli ? "helicopter swash" : "aeroplane wing and tail");
}
BENCHMARK(BM_BasicPropertiesRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SwashMixRedraw(benchmark::State& state)
{
    setUpBenchHost("bench_basicproperties");
    FormManager::instance();
    Model& m = config.model;
    m.modelType = MODEL_HELI;
    m.creationFlags = 0;
    m.gyroFlags |= GYRO_SW_RING;
    std::unique_ptr<FormSwashMix> form(new FormSwashMix(nullptr));
    redraw(*form, state);
    m.gyroFlags &= uint8_t(~GYRO_SW_RING);
}
BENCHMARK(BM_SwashMixRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
