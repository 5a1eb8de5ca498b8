// The output stage through the tick's model sequence: a scripted aeroplane run (slow-down,
// airbrake, a flight-mode change with its fade, snap roll changing direction) with all 24
// channels checked, the same run through real ticks, a helicopter with swash ring and throttle
// limiter, a copter, the servo test sweep, a sequencer override and a model full of gaps.

#include <array>

#include "formharness.h"
#include "test_outputs_fixture.h"

namespace test_outputs_cycle {

namespace {

using Channels = std::vector<short>;

// The first channels as given, the rest 0.
Channels channels(std::initializer_list<short> first)
{
    Channels c(first);
    c.resize(24, 0);
    return c;
}

// Host inputs of the aeroplane script.
enum : int { IN_AIL = 0, IN_ELE = 1, IN_THR = 2, IN_RUD = 3, IN_FLP = 4, IN_BRAKE = 5, IN_SA = 8, IN_SB = 9 };

// Two ailerons and two flaps, a normal tail. Outputs: 1 aileron, 2 aileron, 3 elevator,
// 4 rudder, 5 flap, 6 flap, 7 throttle, 8 elevator slowed down (1 s upwards). The airbrake on
// P6 lifts both ailerons, lowers the flaps and trims the elevator. Flight mode 2 on Sa halves
// the aileron rates and fades over 1 s; snap roll in single mode on Sb up (direction 1) and
// Sb down (direction 2), 1 s each way.
void buildAero(Model& m)
{
    Model fresh(24);
    m = fresh;
    m.wingType = 3;
    m.tailType = 0;
    const int16_t codes[] = {FUNC_AILERON, FUNC_ELEVATOR, FUNC_RUDDER, FUNC_THROTTLE, FUNC_FLAP};
    const int inputs[] = {IN_AIL, IN_ELE, IN_RUD, IN_THR, IN_FLP};
    for (int i = 0; i < 5; i++) {
        ModelFunction f = makeFunction(codes[i]);
        f.control = proportionalControl(inputs[i]);
        ASSERT_EQ(m.addFunction(f), 0);
    }
    const int16_t servos[] = {257, 258, 267, 265, 261, 262, 271, 267};
    for (int i = 0; i < 8; i++)
        m.servos.data[i].servoCode = servos[i];
    m.servos.data[7].delayPositive = 10;

    FlightMode& fm = m.flightModes[0];
    fm.brakeSwitch = proportionalControl(IN_BRAKE);
    fm.brakeDelayP = fm.brakeDelayN = 10;
    fm.brakeMix[0] = 25;
    fm.brakeMix[1] = -25;
    fm.brakeMix[4] = 50;
    fm.brakeMix[5] = -50;
    fm.brakeMix[8] = -10;
    SnapRoll& sr = fm.snapRoll;
    sr.mode = 1;
    sr.directionSwitches[0] = controlSwitch(IN_SB, 4000);
    sr.directionSwitches[1] = controlSwitch(IN_SB, -4000);
    const int8_t ail[4] = {50, -50, 0, 0}, ele[4] = {-50, 50, 0, 0}, rud[4] = {25, -25, 0, 0};
    for (int d = 0; d < 4; d++) {
        sr.aileron[d] = ail[d];
        sr.elevator[d] = ele[d];
        sr.rudder[d] = rud[d];
        sr.delayPos[d] = sr.delayNeg[d] = 10;
    }
    ASSERT_EQ(m.copyFlightMode(0), 0);
    FlightMode& second = m.flightModes[1];
    second.sw = controlSwitch(IN_SA, 4000);
    second.delay = 10;
    FunctionSpec& aileron = second.functionSpecs.data[m.getFunctionIndexById(FUNC_AILERON)];
    aileron.dualRate[0] = aileron.dualRate[1] = 50;
    m.runState = 4;
}

// The script: host positions held for a number of cycles.
struct Phase {
    int cycles;
    int16_t ail, ele, brake, sa, sb;
};
const Phase script[] = {
    {1, 0, 0, 0, 0, 0},
    {25, 0, 4000, 0, 0, 0},
    {1, 0, 0, 0, 0, 0},
    {25, 0, 0, 4000, 0, 0},
    {1, 2000, 0, 4000, 0, 0},
    {52, 2000, 0, 4000, 4000, 0},
    {25, 2000, 0, 4000, 4000, 4000},
    {51, 2000, 0, 4000, 4000, -4000},
};

void setPositions(const Phase& p)
{
    setHostPosition(IN_AIL, p.ail);
    setHostPosition(IN_ELE, p.ele);
    setHostPosition(IN_BRAKE, p.brake);
    setHostPosition(IN_SA, p.sa);
    setHostPosition(IN_SB, p.sb);
}

// The positions of every cycle of the script, in order.
std::vector<Phase> scriptCycles()
{
    std::vector<Phase> cycles;
    for (const Phase& p : script)
        for (int i = 0; i < p.cycles; i++)
            cycles.push_back(p);
    return cycles;
}

Channels lastValues(const Model& m)
{
    Channels c;
    for (unsigned i = 0; i < m.servos.count; i++)
        c.push_back(m.servos.data[i].getLastValue());
    return c;
}

class AeroRun : public OutputsTest {
protected:
    void SetUp() override
    {
        OutputsTest::SetUp();
        buildAero(m);
    }
    // Cycles until output `channel` equals `value`; -1 after `limit`.
    int cyclesUntil(int channel, short value, int limit = 200)
    {
        for (int n = 1; n <= limit; n++) {
            cycle();
            if (out.count > static_cast<unsigned>(channel) && out.data[channel] == value)
                return n;
        }
        return -1;
    }
    void cycles(int n)
    {
        for (int i = 0; i < n; i++)
            cycle();
    }
};

}  // namespace

TEST_F(AeroRun, ScriptedFlightGivesTheseChannels)
{
    const Phase* p = script;
    setPositions(*p);
    cycle();
    EXPECT_EQ(outputs(), channels({}));

    // Elevator up: output 3 at once, output 8 by 160 per cycle, there after 25 cycles.
    setPositions(*++p);
    cycle();
    EXPECT_EQ(outputs(), channels({0, 0, 4000, 0, 0, 0, 0, 160}));
    EXPECT_EQ(cyclesUntil(7, 4000), 24);
    setPositions(*++p);
    cycle();
    EXPECT_EQ(outputs(), channels({}));

    // The airbrake comes out by 160 per cycle.
    setPositions(*++p);
    cycle();
    EXPECT_EQ(m.airbrakeValue, 160);
    EXPECT_EQ(outputs(), channels({40, 40, -16, 0, 80, 80, 0, -16}));
    cycles(24);
    EXPECT_EQ(m.airbrakeValue, 4000);
    EXPECT_EQ(outputs(), channels({1000, 1000, -400, 0, 2000, 2000, 0, -400}));

    setPositions(*++p);
    cycle();
    EXPECT_EQ(outputs(), channels({3000, 3000, -400, 0, 2000, 2000, 0, -400}));

    // Flight mode 2 halves the aileron: the two aileron servos fade by even steps (two passes
    // in the change cycle: 20, then 19), the airbrake stays out.
    setPositions(*++p);
    cycle();
    EXPECT_EQ(m.actualFlightMode, 1);
    EXPECT_EQ(outputs(), channels({2961, 2961, -400, 0, 2000, 2000, 0, -400}));
    EXPECT_EQ(cyclesUntil(0, 2000), 51);
    EXPECT_EQ(outputs(), channels({2000, 2000, -400, 0, 2000, 2000, 0, -400}));

    // Snap roll, direction 1: ailerons, elevator and rudder by their shares of the rising value.
    setPositions(*++p);
    cycle();
    EXPECT_EQ(m.snapRollValue, 160);
    EXPECT_EQ(outputs(), channels({2080, 2080, -480, 40, 2000, 2000, 0, -480}));
    cycles(24);
    EXPECT_EQ(outputs(), channels({4000, 4000, -2400, 1000, 2000, 2000, 0, -2400}));

    // Direction 2: back to 0 in 25 cycles, one cycle to select it, out again in 25.
    setPositions(*++p);
    int n = 0;
    do {
        cycle();
        n++;
        EXPECT_EQ(m.snapRollState, 0);
    } while (m.snapRollValue != 0 && n < 100);
    EXPECT_EQ(n, 25);
    cycle();
    EXPECT_EQ(m.snapRollState, 1);
    EXPECT_EQ(m.snapRollValue, 0);
    EXPECT_EQ(outputs(), channels({2000, 2000, -400, 0, 2000, 2000, 0, -400}));
    cycles(25);
    EXPECT_EQ(m.snapRollValue, 4000);
    EXPECT_EQ(outputs(), channels({0, 0, 1600, -1000, 2000, 2000, 0, 1600}));
}

TEST(OutputsThroughTheTick, RealTicksGiveTheSameChannels)
{
    Model& m = config.model;
    for (int i : {8, 9, 10})
        config.control.items[i].type = CONTROL_SWITCH3;
    const std::vector<Phase> frames = scriptCycles();

    // The script through the shared per-cycle sequence.
    resetHostPositions();
    buildAero(m);
    std::vector<Channels> replayed;
    Vector<short> out;
    for (const Phase& f : frames) {
        setPositions(f);
        config.model.runCycle(20, out);
        replayed.emplace_back(out.data, out.data + out.count);
    }
    ASSERT_EQ(replayed.back(), channels({0, 0, 1600, -1000, 2000, 2000, 0, 1600}));

    // The same positions between the real ticks of a form's loop.
    std::vector<Channels> ticked;
    {
        formharness::Harness h;  // starts from a program start
        for (int i : {8, 9, 10})
            config.control.items[i].type = CONTROL_SWITCH3;
        resetHostPositions();
        buildAero(m);
        setPositions(frames[0]);
        h.onPause = [&] {
            ticked.push_back(lastValues(m));
            if (ticked.size() < frames.size())
                setPositions(frames[ticked.size()]);
        };
        h.run(new formharness::ProbeForm(), static_cast<int>(frames.size()));
        if (ticked.size() < frames.size())
            ticked.push_back(lastValues(m));
    }
    ASSERT_EQ(ticked.size(), replayed.size());
    for (size_t i = 0; i < ticked.size(); i++)
        ASSERT_EQ(ticked[i], replayed[i]) << "cycle " << i;
}

TEST_F(OutputsTest, HelicopterWithSwashRingAndThrottleLimiter)
{
    m.modelType = MODEL_HELI;
    m.gyroFlags |= GYRO_SW_RING;
    m.swashRingValue = 50;
    const struct {
        int16_t code;
        int input;
    } fns[] = {{FUNC_THROTTLE, 3}, {8, 0}, {9, 1}, {10, 2}, {11, 4}};
    for (const auto& f : fns)
        addFunction(f.code, f.input);
    const int16_t servos[] = {281, 282, 283, 271, 285};
    for (int i = 0; i < 5; i++)
        m.servos.data[i].servoCode = servos[i];
    FlightMode& f = fm();
    f.brakeSwitch = proportionalControl(5);  // the limiter
    f.thrLim.rangeP = 100;
    f.thrLim.rangeN = 0;
    f.thrLim.delayP = 10;
    m.runState = 4;
    m.previousFlightMode = 0;  // running: the limiter slews from its start
    setHostPosition(0, 4000);
    setHostPosition(1, 4000);
    setHostPosition(3, 4000);
    setHostPosition(4, 1000);
    setHostPosition(5, 4000);

    // The limiter opens by 160 per cycle; the throttle follows at half that (its range is
    // 0..100 %), a cycle behind.
    cycle();
    EXPECT_EQ(m.throttleLimitValue, -3840);
    // P5's calibration is its own: the yaw output is the function's value.
    const short yaw = m.getFunctionById(11)->output;
    EXPECT_NE(yaw, 0);
    EXPECT_EQ(outputs(), channels({-707, 965, -259, 0, yaw}));
    cycle();
    EXPECT_EQ(out.data[3], 80);
    for (int k = 3; k <= 26; k++)
        cycle();
    EXPECT_EQ(out.data[3], 2000);
    for (int k = 27; k <= 51; k++)
        cycle();
    EXPECT_EQ(m.throttleLimitValue, 4000);
    EXPECT_EQ(outputs(), channels({-707, 965, -259, 4000, yaw}));
    EXPECT_EQ(m.snapRollValue, 0);
}

TEST_F(OutputsTest, CopterDrivesItsFunctionsUnmixed)
{
    m.modelType = MODEL_COPTER;
    const struct {
        int16_t code;
        int input;
    } fns[] = {{FUNC_THROTTLE, 2}, {37, 4}, {38, 0}, {39, 1}, {40, 3}};
    for (const auto& f : fns)
        addFunction(f.code, f.input);
    const int16_t servos[] = {307, 308, 309, 310, 271};
    for (int i = 0; i < 5; i++)
        m.servos.data[i].servoCode = servos[i];
    m.runState = 4;
    const int16_t positions[] = {1000, -2000, 3000, 500, -1500};
    for (int i = 0; i < 5; i++)
        setHostPosition(i, positions[i]);
    cycle();
    // P5's calibration is its own: the Mod output is the function's value.
    EXPECT_EQ(outputs(), channels({1000, -2000, 500, m.getFunctionById(37)->output, 3000}));
    EXPECT_NE(out.data[3], 0);
}

TEST_F(AeroRun, ServoTestSweepsOneChannel)
{
    setHostPosition(IN_AIL, 3000);
    cycle();
    EXPECT_EQ(out.data[0], 3000);
    m.servos.data[0].startServoTest(20);
    for (int k = 1; k <= 50; k++) {
        cycle();
        ASSERT_EQ(out.data[0], 80 * k) << k;
        ASSERT_EQ(out.data[1], 3000);  // the other aileron follows its stick
    }
    cycle();
    EXPECT_EQ(out.data[0], 4000);
    cycle();
    EXPECT_EQ(out.data[0], 3920);
    m.servos.data[0].stopServoTest();
    cycle();
    EXPECT_EQ(out.data[0], 3000);
}

TEST_F(AeroRun, SequencerOverridesOneChannel)
{
    Sequencer& s = m.sequence[2];
    s.sw = derivedSource(SOURCE_MAX);
    s.insertPoint(0, -100);
    s.insertPoint(10, 100);       // -100 % to 100 % in 1 s
    s.override = 2;               // output 2, the second aileron
    m.sequence[5].override = 30;  // past the outputs: nothing
    m.sequence[5].sw = derivedSource(SOURCE_MAX);
    m.sequence[5].insertPoint(10, 100);
    setHostPosition(IN_AIL, 1000);
    setHostPosition(IN_ELE, -1000);
    for (int k = 1; k <= 60; k++) {
        cycle();
        ASSERT_EQ(out.data[1], s.value) << k;
        ASSERT_EQ(out.data[0], 1000) << k;
        ASSERT_EQ(out.data[2], -1000) << k;
    }
    EXPECT_EQ(out.data[1], 4000);
}

TEST_F(OutputsTest, AModelFullOfGapsComputesWithoutFault)
{
    const int16_t codes[24] = {257, 258, 259, 260, 261, 264, 265, 266, 267, 270, 271,   274,
                               275, 279, 280, 281, 284, 288, 304, 310, 42,  311, 32767, -32768};
    for (int i = 0; i < 24; i++)
        m.servos.data[i].servoCode = codes[i];
    addFunction(FUNC_AILERON, 0);
    addFunction(14, 1);
    // Mixes whose master or slave function is missing, and a butterfly mix.
    ASSERT_EQ(m.addMix(FunctionMix(), FUNC_ELEVATOR, FUNC_RUDDER, false), 0);
    ASSERT_EQ(m.addMix(FunctionMix(), FUNC_AILERON, FUNC_FLAP, false), 0);
    ASSERT_EQ(m.addMix(FunctionMix(), 9, FUNC_AILERON, false), 0);
    ASSERT_EQ(m.addMix(FunctionMix(), FUNCTION_BUTTERFLY, 14, false), 0);
    ASSERT_EQ(m.copyFlightMode(0), 0);
    m.flightModes[1].sw = controlSwitch(IN_SA, 4000);
    m.flightModes[1].delay = 5;
    m.flightModes[1].mixValues.removeLast();
    m.flightModes[1].functionSpecs.removeLast();
    m.runState = 4;
    setHostPosition(0, 3000);
    setHostPosition(1, -2000);

    struct Geometry {
        int32_t type, wing, tail, swash;
    };
    const Geometry geometries[] = {
        {MODEL_AERO, 6, 1, 0}, {MODEL_AERO, 7, 4, 0},   {MODEL_AERO, 2, 2, 0},    {MODEL_HELI, 0, 0, 0},
        {MODEL_HELI, 0, 0, 1}, {MODEL_COPTER, 0, 0, 0}, {MODEL_GENERAL, 0, 5, 0},
    };
    for (const Geometry& g : geometries) {
        m.modelType = g.type;
        m.wingType = g.wing;
        m.tailType = g.tail;
        m.swashType = g.swash;
        for (int16_t sa : {0, 4000, 4000, 0}) {
            setHostPosition(IN_SA, sa);
            cycle();
            ASSERT_EQ(out.count, 24u);
            EXPECT_FALSE(out.flags & VECTOR_ALLOC_FAILED);
            // Outputs without a function: input 0.
            for (int i : {18, 20, 21, 22, 23})
                EXPECT_EQ(out.data[i], 0) << i;
        }
    }
}

}  // namespace test_outputs_cycle
