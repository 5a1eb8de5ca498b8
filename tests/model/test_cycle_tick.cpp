// The per-cycle computation inside the form manager's real ticks, with a form open on the
// harness's virtual clock, against the same cycles run through Model::runCycle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formharness.h"
#include "model/config.h"
#include "runtime/hostcontrols.h"
#include "runtime/standinlog.h"
#include "switchtest.h"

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
}

struct Snapshot {
    int32_t runState;
    int16_t output, mirrored, delayed;
    int32_t timer;
    uint64_t modelTime;
};

Snapshot snapshot(Model& m)
{
    const ModelFunction& f = m.functions.data[0];
    return {m.runState, f.output, f.mirroredOutput, f.delayState, m.timers.data[0].time, m.modelTime};
}

}  // namespace

TEST(CycleThroughTheTick, RealTicksWithAFormOpenComputeWhatTheSharedSequenceComputes)
{
    Model& m = config.model;
    std::vector<int32_t> dts;
    Snapshot ticked{};
    {
        formharness::Harness h;
        prepare(m);
        h.run(new formharness::ProbeForm(), 10);
        ticked = snapshot(m);
        for (const std::string& call : h.calls(true)) {
            const std::string name = "Model::updateAuxiliary(";
            if (call.rfind(name, 0) == 0)
                dts.push_back(std::stoi(call.substr(name.size())));
        }
    }
    ASSERT_EQ(dts, std::vector<int32_t>(10, 20));
    EXPECT_EQ(ticked.runState, 4);
    EXPECT_EQ(ticked.output, 1600);  // 10 cycles of 160
    EXPECT_EQ(ticked.delayed, 1600);
    EXPECT_EQ(ticked.timer, 200);
    EXPECT_EQ(ticked.modelTime, 200u);

    // The same model and cycles through the shared sequence give the same values.
    prepare(m);
    Vector<short> out;
    for (int32_t dt : dts)
        config.model.runCycle(static_cast<short>(dt), out);
    const Snapshot replayed = snapshot(m);
    EXPECT_EQ(replayed.runState, ticked.runState);
    EXPECT_EQ(replayed.output, ticked.output);
    EXPECT_EQ(replayed.mirrored, ticked.mirrored);
    EXPECT_EQ(replayed.delayed, ticked.delayed);
    EXPECT_EQ(replayed.timer, ticked.timer);
    EXPECT_EQ(replayed.modelTime, ticked.modelTime);
    timerButtonState = 0;
}
