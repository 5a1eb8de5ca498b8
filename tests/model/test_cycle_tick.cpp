// The per-cycle computation inside the form manager's real ticks, with a form open on the
// harness's virtual clock, against the same cycles run through Model::runCycle.

#include <gtest/gtest.h>

#include <vector>

#include "formharness.h"
#include "model/config.h"
#include "runtime/hostcontrols.h"
#include "switchtest.h"

namespace test_cycle_tick {

namespace {

// An aileron on P1 with an input delay of 1 s, a timer that runs, the stick at full travel.
void prepare(Model& m)
{
    Model fresh(24);
    m = fresh;
    ModelFunction f = makeFunction(FUNC_AILERON);
    f.control = proportionalControl(0);
    ASSERT_EQ(m.addFunction(f), 0);
    m.flightModes[0].functionSpecs.data[0].delayPos = 10;
    Timer t;
    ASSERT_EQ(m.addTimer(t), 0);
    m.runState = 3;
    m.previousFlightMode = 0;  // already running: the delay slews from the first cycle
    timerButtonState = 1;
    setHostPosition(0, 4000);
    // An app control gliding from -1 to 1 in 1 s: the auxiliary step's dt adds up in it.
    m.luaCtrl[0].flags = LUACTRL_ACTIVE;
    m.luaCtrl[0].setValue(-1.0f, 0, 0);
    m.luaCtrl[0].setValue(1.0f, 1000, 0);
}

struct Snapshot {
    int32_t runState;
    int16_t output, mirrored, delayed;
    int32_t timer;
    uint64_t modelTime;
    float appControl;
};

Snapshot snapshot(Model& m)
{
    const ModelFunction& f = m.functions.data[0];
    return {m.runState,  f.output,          f.mirroredOutput, f.delayState, m.timers.data[0].time,
            m.modelTime, m.luaCtrl[0].value};
}

}  // namespace

TEST(CycleThroughTheTick, RealTicksWithAFormOpenComputeWhatTheSharedSequenceComputes)
{
    Model& m = config.model;
    Snapshot ticked{};
    {
        formharness::Harness h;
        prepare(m);
        h.run(new formharness::ProbeForm(), 10);
        ticked = snapshot(m);
    }
    EXPECT_NEAR(ticked.appControl, -0.6f, 1e-5f);  // ten auxiliary steps of 20 ms
    EXPECT_EQ(ticked.runState, 4);
    EXPECT_EQ(ticked.output, 1600);  // 10 cycles of 160
    EXPECT_EQ(ticked.delayed, 1600);
    EXPECT_EQ(ticked.timer, 200);
    EXPECT_EQ(ticked.modelTime, 200u);

    // The same model and cycles through the shared sequence give the same values.
    prepare(m);
    Vector<short> out;
    for (int i = 0; i < 10; i++)
        config.model.runCycle(20, out);
    const Snapshot replayed = snapshot(m);
    EXPECT_EQ(replayed.runState, ticked.runState);
    EXPECT_EQ(replayed.output, ticked.output);
    EXPECT_EQ(replayed.mirrored, ticked.mirrored);
    EXPECT_EQ(replayed.delayed, ticked.delayed);
    EXPECT_EQ(replayed.timer, ticked.timer);
    EXPECT_EQ(replayed.modelTime, ticked.modelTime);
    EXPECT_FLOAT_EQ(replayed.appControl, ticked.appControl);
    timerButtonState = 0;
}

}  // namespace test_cycle_tick
