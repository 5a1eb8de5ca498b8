#pragma once

// Ticks of the form manager over a still screen with the real status bar, for as long as the
// benchmark runs, counting the redraws drawn per tick. The screen goes on top of the stack and is
// deleted afterwards; `everything` draws every redraw, as before unchanged ones were left out.

#include "forms/formheader.h"
#include "gui/formmanager.h"
#include "platform/firmware_clock.h"
#include "runtime/globals.h"

#include <benchmark/benchmark.h>

inline void tickStillScreen(benchmark::State& state, Form* screen, bool everything)
{
    // A clock that moves one 20 ms tick a reading.
    static uint32_t now = 0;
    static const FirmwareClock ticking{[] { return now += 20; }, [](uint32_t) {}};
    setFirmwareClock(&ticking);
    FormManager* manager = FormManager::instance();
    FormHeader header;
    manager->setHeader(&header);
    formVec.append(screen);
    manager->markDirty();
    manager->redrawEverything = everything ? 1 : 0;
    const uint32_t drawn = manager->redrawsDrawn;
    for (auto _ : state)
        manager->tick(false);
    state.counters["redraws"]
        = benchmark::Counter(double(manager->redrawsDrawn - drawn), benchmark::Counter::kAvgIterations);
    manager->redrawEverything = 0;
    formVec.removeLast();
    delete screen;
    manager->setHeader(nullptr);
    setFirmwareClock(nullptr);
}
