// One 20 ms tick of the form manager over a still menu or set-up screen with the real status bar:
// its timers and the redraws it makes of a picture that does not change. The second argument 1
// draws every redraw, as before redraws of an unchanged screen were left out.

#include "benchhost.h"
#include "stillscreen.h"
#include "testpaths.h"

#include "forms/formfunctionassignment.h"
#include "forms/formmainmenu.h"
#include "forms/formservoassignment.h"
#include "forms/formsubmenus.h"
#include "model/config.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

Form* openScreen(int screen)
{
    switch (screen) {
    case 0:
        return new FormMainMenu();
    case 1:
        return new FormSystemMenu();
    default:
        FormFunctionAssignment::assignDefault(nullptr);
        return new FormServoAssignment(nullptr);
    }
}

void BM_IdleScreenTick(benchmark::State& state)
{
    setUpBenchHost("bench_idlescreens");
    const std::string model
        = std::string(testpaths::sourceDir()) + "/tests/host/fixtures/mainscreen/Model/0001Test.jsn";
    if (config.model.load(model.c_str(), true) != 0) {
        state.SkipWithError("the main-screen fixture model cannot be loaded");
        return;
    }
    Form* screen = openScreen(int(state.range(0)));
    screen->focusFront(0);
    tickStillScreen(state, screen, state.range(1) != 0);
}
// Screens: 0 main menu, 1 system menu, 2 servo assignment.
BENCHMARK(BM_IdleScreenTick)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"screen", "everything"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
