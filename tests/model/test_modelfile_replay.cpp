// The full-feature model as the transmitter runs it: loaded, made current as
// the boot does, and driven through the tick's model cycle by scripted
// control positions and cycle times; the model read back from its own saved
// file must compute the same in every cycle.

#include <vector>

#include "gui/form.h"
#include "runtime/hostcontrols.h"
#include "runtime/standinlog.h"
#include "switchtest.h"
#include "test_listrecords_support.h"

namespace test_modelfile_replay {

using namespace modelfile;
using namespace listrecords;

namespace {

// Host positions of P1..P8, Sa, Sb, Sc for a number of cycles of dt ms.
struct Step {
    int cycles;
    short dt;
    int16_t positions[11];
};

constexpr int16_t UP = 4000;
constexpr int16_t DOWN = -4000;

const Step SCRIPT[] = {
    {5, 20, {0, 0, DOWN, 0, 0, 0, 0, 0, DOWN, DOWN, DOWN}},
    {10, 20, {3000, -2000, -1000, 500, 2500, -3000, 1000, 0, DOWN, DOWN, DOWN}},
    {8, 33, {3000, -2000, UP, 500, 2500, -3000, 1000, 0, UP, DOWN, DOWN}},      // flight mode 2, L1
    {6, 7, {-3500, 1500, UP, -800, 0, 3000, -1000, 0, UP, DOWN, UP}},           // sequencer 1 runs
    {40, 20, {-3500, 1500, 2000, -800, 0, 3000, -1000, 0, DOWN, UP, UP}},       // flight mode 3, L2
    {3, 200, {2500, 1500, 2000, -800, -4000, 3000, -1000, 0, DOWN, UP, DOWN}},  // sequencer back
    {30, 20, {4000, -4000, DOWN, 4000, 4000, -4000, 4000, 0, 0, DOWN, DOWN}},
    {10, 1, {-4000, 4000, UP, -4000, -4000, 4000, -4000, 0, UP, UP, UP}},
};

// What one cycle computed.
struct CycleRecord {
    std::vector<short> outputs;
    std::vector<int32_t> state;

    bool operator==(const CycleRecord& o) const { return outputs == o.outputs && state == o.state; }
};

void makeCurrentAsTheBootDoes(Model& loaded)
{
    Model::startEditing();
    Model& model = config.model;
    model = loaded;
    model.bind();
    config.setRebindTX();
    model.checkRCSwitchStatus();
    model.finishEditing(false);
}

CycleRecord record(const Model& m, const Vector<short>& out)
{
    CycleRecord r;
    r.outputs.assign(out.data, out.data + out.count);
    r.state.push_back(m.actualFlightMode);
    r.state.push_back(m.runState);
    for (unsigned i = 0; i < m.functions.count; i++) {
        const ModelFunction& f = m.functions.data[i];
        r.state.insert(r.state.end(), {f.output, f.mirroredOutput, f.delayState, f.outputPercent});
    }
    for (unsigned i = 0; i < m.mixesMain.count; i++)
        r.state.insert(r.state.end(), {m.mixesMain.data[i].result, m.mixesMain.data[i].mirrorResult});
    for (const Sequencer& s : m.sequence)
        r.state.insert(r.state.end(), {s.value, s.time, s.flags});
    for (unsigned i = 0; i < m.logSwitches.count; i++)
        r.state.push_back(m.logSwitches.data[i].output);
    for (unsigned i = 0; i < m.timers.count; i++)
        r.state.push_back(m.timers.data[i].time);
    return r;
}

// Runs the model through the tick's cycle until it flies (run state 4), then
// the script; one record per scripted cycle.
std::vector<CycleRecord> replay(Model& loaded)
{
    resetHostPositions();
    timerButtonState = 0;
    StandInLog::clear();
    makeCurrentAsTheBootDoes(loaded);

    Vector<short> out;
    for (int i = 0; i < 10 && config.model.runState != 4; i++)
        config.model.runCycle(20, out);
    EXPECT_EQ(config.model.runState, 4);

    std::vector<CycleRecord> records;
    for (const Step& step : SCRIPT) {
        for (int n = 0; n < 11; n++)
            setHostPosition(n, step.positions[n]);
        for (int c = 0; c < step.cycles; c++) {
            config.model.runCycle(step.dt, out);
            records.push_back(record(config.model, out));
        }
    }
    EXPECT_FALSE(modelEditing);
    timerButtonState = 0;
    return records;
}

}  // namespace

class ModelFileReplay : public ModelFileTest {
protected:
    void SetUp() override
    {
        // Sa, Sb and Sc are three-position switches.
        for (int i : {8, 9, 10})
            config.control.items[i].type = CONTROL_SWITCH3;
        packetTimeout2 = 5000;
        Form::setStatusMessage(static_cast<const char*>(nullptr), 0);
    }
};

TEST_F(ModelFileReplay, TheReloadedModelComputesTheSameInEveryCycle)
{
    for (Variant v : {Variant::Aero, Variant::Heli}) {
        SCOPED_TRACE(v == Variant::Aero ? "aero" : "heli");
        Model loaded(24);
        ASSERT_EQ(loadText(loaded, "full.jsn", fullDocument(v)), 0);
        ASSERT_EQ(loaded.save(true), 0);
        Model reloaded(24);
        ASSERT_EQ(reloaded.load("full.jsn", false), 0);

        const std::vector<CycleRecord> first = replay(loaded);
        const std::vector<CycleRecord> second = replay(reloaded);
        ASSERT_EQ(first.size(), second.size());
        for (size_t i = 0; i < first.size(); i++) {
            ASSERT_EQ(first[i].outputs.size(), 24u) << "cycle " << i;
            EXPECT_TRUE(first[i] == second[i]) << "cycle " << i;
        }

        // The script went through the flight modes, ran the sequencer and
        // switched the logical switches.
        bool modes[3] = {};
        bool sequencerMoved = false, l1On = false, l2On = false, aileronMoved = false;
        const size_t fn = 4 * loaded.functions.count + 2 * loaded.mixesMain.count + 2;
        for (const CycleRecord& r : first) {
            if (r.state[0] >= 0 && r.state[0] < 3)
                modes[r.state[0]] = true;
            sequencerMoved |= r.state[fn] != first[0].state[fn];
            l1On |= r.state[fn + 30] > 0;
            l2On |= r.state[fn + 31] > 0;
            aileronMoved |= r.state[2] != first[0].state[2];
        }
        EXPECT_TRUE(modes[0] && modes[1] && modes[2]);
        EXPECT_TRUE(sequencerMoved);
        EXPECT_TRUE(l1On);
        EXPECT_TRUE(l2On);
        EXPECT_TRUE(aileronMoved);
    }
}

}  // namespace test_modelfile_replay
