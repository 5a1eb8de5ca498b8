// Free mixes per cycle: the master's values by Direction, M-Link and M-Trim, the switch
// share, the curve, S-DR, S-Link, and the shares of the slave's servos.

#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "model/model_mixstep.h"
#include "switchtest.h"

namespace test_freemix {

namespace {

// The current model afresh with aileron, elevator and throttle functions; delays run.
class FreeMix : public ::testing::Test {
protected:
    // The tests write into the global configuration's model, so whatever one test leaves here is
    // still set until the next SetUp replaces it.
    Model& m = config.model;

    // GoogleTest runs this before each test of the fixture. It resets the model but does not touch
    // config.control, so a test that relies on control 8 sets its type and value itself.
    void SetUp() override
    {
        Model fresh(24);
        m = fresh;
        // The first three serve as masters and the rudder as the slave. FUNC_FLAP stays out on
        // purpose: the tests use it as the master or slave that the model lacks.
        for (int16_t code : {FUNC_AILERON, FUNC_ELEVATOR, FUNC_THROTTLE, FUNC_RUDDER}) {
            ModelFunction f = makeFunction(code);
            // A function that failed to be added would make fn() dereference a null pointer later,
            // so the setup stops here instead.
            ASSERT_EQ(m.addFunction(f), 0);
        }
        // Mode 0 is the one whose trims and rates the tests fill in. With both modes equal, no
        // change of flight mode is in progress.
        m.actualFlightMode = 0;
        m.previousFlightMode = 0;
    }

    // There is no null check, so call it just for the four functions added in SetUp. A code that
    // may be missing, such as FUNC_FLAP, goes through getFunctionById and a test of the pointer.
    ModelFunction& fn(int16_t code) { return *m.getFunctionById(code); }
};

}  // namespace

// With intensity 100 and no switch or curve assigned, the result equals the value taken from the
// master, so each row checks that choice of value alone.
TEST_F(FreeMix, MasterValuesByDirectionLinkAndThrottleRemap)
{
    struct Case {
        const char* name;
        int16_t master;
        uint8_t bits;
        uint8_t destFlags;
        bool singleDirection;
        int16_t output, mirrored;
        // With M-Link 0 the master's outputs are taken. With M-Link 1 to 3 these totals are taken
        // instead, which is why the linked rows expect 1000 and not 2000.
        int32_t previousPos, previousNeg;
        int16_t result, mirrorResult;
    };
    constexpr uint8_t DIR = MIX_DIRECTION;
    // M-Link is a two-bit number starting at bit 1, so the three constants are 2, 4 and 6 and
    // combine with MIX_DIRECTION by a plain OR.
    constexpr uint8_t ML1 = 1 << 1, ML2 = 2 << 1, ML3 = 3 << 1;
    constexpr uint8_t ASYM = MIXDEST_THR_ASYMMETRIC;
    // With direction set, the aileron's mirrored side copies the main value, while the elevator
    // keeps its own mirrored value. With it clear, the aileron uses its own mirrored value and the
    // elevator's is negated. M-Link 2 negates on top: the elevator's 600 becomes -600, and with
    // direction clear it turns back to 600. The throttle remap is (output + 4000) / 2, so -4000
    // gives 0, 0 gives 2000 and 4000 stays 4000; it needs both the asymmetric flag and a one-way
    // motor.
    const Case cases[] = {
        {"aileron, direction", FUNC_AILERON, DIR, 0, true, 2000, -1500, 0, 0, 2000, 2000},
        {"aileron", FUNC_AILERON, 0, 0, true, 2000, -1500, 0, 0, 2000, -1500},
        {"aileron, M-Link 1", FUNC_AILERON, ML1, 0, true, 2000, -1500, 1000, -800, 1000, -800},
        {"aileron, M-Link 2 negates", FUNC_AILERON, ML2, 0, true, 2000, -1500, 1000, -800, -1000, 800},
        {"aileron, M-Link 3", FUNC_AILERON, ML3, 0, true, 2000, -1500, 1000, -800, 1000, -800},
        {"aileron, direction, M-Link 1", FUNC_AILERON, DIR | ML1, 0, true, 2000, -1500, 1000, -800, 1000,
         1000},
        {"elevator, direction", FUNC_ELEVATOR, DIR, 0, true, 2000, 1800, 0, 0, 2000, 1800},
        {"elevator", FUNC_ELEVATOR, 0, 0, true, 2000, 1800, 0, 0, 2000, -1800},
        {"elevator, M-Link 2", FUNC_ELEVATOR, ML2, 0, true, 2000, 1800, 1000, 600, -1000, 600},
        {"elevator, direction, M-Link 2", FUNC_ELEVATOR, DIR | ML2, 0, true, 2000, 1800, 1000, 600, -1000,
         -600},
        // A one-directional motor mixes from its low end: nothing at idle.
        {"throttle at idle", FUNC_THROTTLE, DIR, ASYM, true, -4000, -4000, 0, 0, 0, 0},
        {"throttle half", FUNC_THROTTLE, DIR, ASYM, true, 0, 0, 0, 0, 2000, 2000},
        {"throttle full, direction clear", FUNC_THROTTLE, 0, ASYM, true, 4000, 4000, 0, 0, 4000, -4000},
        {"throttle without the asymmetric flag", FUNC_THROTTLE, DIR, 0, true, -4000, -4000, 0, 0, -4000,
         -4000},
        {"throttle of a two-way motor", FUNC_THROTTLE, DIR, ASYM, false, -4000, -4000, 0, 0, -4000, -4000},
        {"missing master", FUNC_FLAP, DIR, 0, true, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flap row finds no function here and writes nothing; the mix must then give 0 on both
        // sides.
        if (ModelFunction* p = m.getFunctionById(c.master)) {
            p->output = c.output;
            p->mirroredOutput = c.mirrored;
            p->previousPositiveTotal = c.previousPos;
            p->previousNegativeTotal = c.previousNeg;
        }
        // The model is shared by the rows, so the flag is cleared as well as set. Otherwise the
        // two-way motor row would inherit it from the row before.
        m.modelFlags = c.singleDirection ? m.modelFlags | MODEL_MOTOR_SINGLE_DIRECTION
                                         : m.modelFlags & ~MODEL_MOTOR_SINGLE_DIRECTION;
        FunctionMix mix;
        mix.intensity = 100;
        mix.bits = c.bits;
        FunctionMixDest dest;
        dest.master = c.master;
        dest.slave = FUNC_RUDDER;
        dest.flags = c.destFlags;
        dest.switchState = 4000;
        mix.updateInputs(20, dest, &m, false);
        EXPECT_EQ(dest.result, c.result);
        EXPECT_EQ(dest.mirrorResult, c.mirrorResult);
    }
}

TEST_F(FreeMix, ButterflyMasterAndMasterTrims)
{
    // No function is added for the butterfly master; its value comes from this field. It has no
    // mirrored value of its own, so the mirrored side is the same 1200, negated while direction is
    // clear.
    m.airbrakeValue = 1200;
    FunctionMix mix;
    mix.intensity = 100;
    FunctionMixDest dest;
    dest.master = FUNCTION_BUTTERFLY;
    dest.slave = FUNC_RUDDER;
    mix.bits = 0;
    mix.updateInputs(20, dest, &m, false);
    EXPECT_EQ(dest.result, 1200);
    EXPECT_EQ(dest.mirrorResult, -1200);
    mix.bits = MIX_DIRECTION;
    mix.updateInputs(20, dest, &m, false);
    EXPECT_EQ(dest.mirrorResult, 1200);

    // A trim of 50 steps gives 1000; mirrored it gives -1000.
    for (int16_t code : {FUNC_AILERON, FUNC_ELEVATOR}) {
        // The function code doubles as the index into the trims here, and the entry's function
        // field is set to the same code.
        m.flightModes[0].trims[code].function = code;
        m.flightModes[0].trims[code].value = 50;
        fn(code).output = 2000;
        fn(code).mirroredOutput = code == FUNC_AILERON ? -1500 : 1800;
    }
    struct Case {
        const char* name;
        int16_t master;
        uint8_t bits;
        int16_t result, mirrorResult;
    };
    // The aileron's mirrored side is -1500 - 1000 = -2500. The elevator's is 1800 + 1000 = 2800,
    // which becomes -2800 when direction is clear.
    const Case cases[] = {
        {"aileron, direction", FUNC_AILERON, MIX_DIRECTION, 3000, 3000},
        {"aileron: the mirrored side takes the mirrored trim", FUNC_AILERON, 0, 3000, -2500},
        {"elevator, direction", FUNC_ELEVATOR, MIX_DIRECTION, 3000, 2800},
        {"elevator: the negated side loses the trim", FUNC_ELEVATOR, 0, 3000, -2800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mix.bits = c.bits | MIX_M_TRIM;
        // A new dest drops the butterfly results, so a row cannot pass on values left by an
        // earlier call.
        dest = FunctionMixDest();
        dest.master = c.master;
        dest.slave = FUNC_RUDDER;
        dest.switchState = 4000;
        mix.updateInputs(20, dest, &m, false);
        EXPECT_EQ(dest.result, c.result);
        EXPECT_EQ(dest.mirrorResult, c.mirrorResult);
    }
}

TEST_F(FreeMix, SwitchShareIntensityAndTruncation)
{
    // The rows with controlSwitch(8, 4000) read this control, so it has to be a switch before the
    // mix runs.
    config.control.items[8].type = CONTROL_SWITCH3;
    m.flightModes[0].trims[0].function = FUNC_AILERON;  // the proportional source "Tr1"
    const SwitchItem trimSource = derivedSource(SOURCE_TRIM_FIRST, 0, 0, SWITCH_PROPORTIONAL);
    struct Case {
        const char* name;
        int8_t intensity;
        SwitchItem sw;
        int16_t control8;  // Sa's value
        int8_t trimRaw;    // the value of "Tr1" is 40 x this
        uint8_t switchDelay;
        int16_t master;
        int16_t switchState, result;
    };
    // The switch state times the intensity gives the share k, and the result is master x k / 4000.
    // At -100 % the state is -100 x 40 = -4000, k is 50 x -4000 / 100 = -2000, and a master of
    // 2000 gives -1000: a negative source reverses the mix. In the fading row one step of 20
    // brings the state to 160, so the result is 2000 x 160 / 4000 = 80.
    const Case cases[] = {
        {"unassigned switch", 100, SwitchItem(true, true), 0, 0, 0, 2000, 4000, 2000},
        {"proportional source at 0", 50, trimSource, 0, 0, 0, 2000, 0, 0},
        {"proportional source at -100 %", 50, trimSource, 0, -100, 0, 2000, -4000, -1000},
        {"switch off", 100, controlSwitch(8, 4000), -4000, 0, 0, 2000, 0, 0},
        {"switch on", 100, controlSwitch(8, 4000), 4000, 0, 0, 2000, 4000, 2000},
        {"switch fading in", 100, controlSwitch(8, 4000), 4000, 0, 10, 2000, 160, 80},
        // k = 33 x -40 / 100 = -13 (toward zero), not -13.2.
        {"k by integer division", 33, trimSource, 0, -1, 0, 4000, -40, -13},
        // (int) truncates: 2000 x 0.00075 = 1.5 gives 1, -1.5 gives -1.
        {"truncation", 50, SwitchItem(true, true), 0, 0, 0, 3, 4000, 1},
        {"truncation below 0", 50, SwitchItem(true, true), 0, 0, 0, -3, 4000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setControl(8, c.control8);
        m.flightModes[0].trims[0].value = c.trimRaw;
        fn(FUNC_ELEVATOR).output = c.master;
        FunctionMix mix;
        mix.intensity = c.intensity;
        mix.sw = c.sw;
        mix.delaySwP = mix.delaySwN = c.switchDelay;
        // The switch state lives in dest between cycles, so the fading row needs a new one to
        // start its fade from the beginning.
        FunctionMixDest dest;
        dest.master = FUNC_ELEVATOR;
        dest.slave = FUNC_RUDDER;
        mix.updateInputs(20, dest, &m, false);
        EXPECT_EQ(dest.switchState, c.switchState);
        EXPECT_EQ(dest.result, c.result);
    }
}

TEST_F(FreeMix, CurveSlaveRateLinksAndAMissingSlave)
{
    FunctionMix mix;
    mix.intensity = 100;
    mix.curveType = CURVE_3_POINT;
    // Points are in percent of travel: a master of 4000 is 100 %, which the last point maps to 50
    // %, or 2000.
    const int8_t xs[3] = {-100, 0, 100};
    const int8_t ys[3] = {-100, 0, 50};
    std::memcpy(mix.pointsIn, xs, sizeof xs);
    std::memcpy(mix.pointsOut, ys, sizeof ys);
    fn(FUNC_ELEVATOR).output = 4000;
    fn(FUNC_ELEVATOR).mirroredOutput = 4000;
    FunctionMixDest dest;
    dest.master = FUNC_ELEVATOR;
    dest.slave = FUNC_RUDDER;
    mix.updateInputs(20, dest, &m, false);
    EXPECT_EQ(dest.result, 2000);  // the curve halves the positive side

    // S-DR: the slave's rate in the active flight mode applies on top.
    int rudder = m.getFunctionIndexById(FUNC_RUDDER);
    // Rates are stored by the function's index in the model, not by its code. The rate of 50 turns
    // the curve's 2000 into 1000.
    m.flightModes[0].functionSpecs.data[rudder].dualRate[0] = 50;
    mix.bits = MIX_DIRECTION | MIX_S_DR;
    mix.updateInputs(20, dest, &m, false);
    EXPECT_EQ(dest.result, 1000);

    // S-Link 1 adds to the slave's totals, 2 subtracts, 3 leaves them.
    ModelFunction& slave = fn(FUNC_RUDDER);
    // Rows are indexed by the link number. Direction is set and both master sides are 4000, so
    // both totals move by the same 1000.
    const int32_t totals[4][2] = {{0, 0}, {1000, 1000}, {-1000, -1000}, {0, 0}};
    for (uint8_t link = 0; link < 4; link++) {
        // The mix adds to what the totals already hold, so they are cleared before each link.
        slave.positiveTotal = slave.negativeTotal = 0;
        // S-Link occupies the two bits from bit 3. The shift binds tighter than the OR, so link 2
        // adds 16 to the flags.
        mix.bits = static_cast<uint8_t>(MIX_DIRECTION | MIX_S_DR | link << 3);
        mix.updateInputs(20, dest, &m, false);
        EXPECT_EQ(slave.positiveTotal, totals[link][0]) << int(link);
        EXPECT_EQ(slave.negativeTotal, totals[link][1]) << int(link);
    }

    // Without the slave function nothing changes.
    dest.slave = FUNC_FLAP;
    // These are arbitrary marks: a mix that wrote to dest before finding the slave missing would
    // overwrite them.
    dest.result = 1234;
    dest.switchState = 77;
    mix.updateInputs(20, dest, &m, false);
    EXPECT_EQ(dest.result, 1234);
    EXPECT_EQ(dest.switchState, 77);
}

// The cycle's mix asks its prepared curve table once when both sides are alike and not at all
// without a share; the points' own float curve (the table left out) is the oracle, over the
// master's whole travel, both sides alike and apart, every kind of share.
TEST_F(FreeMix, ATableGivesWhatThePointsGiveOnBothSidesForEveryShare)
{
    struct Curve {
        const char* name;
        CurveType type;
        int8_t xs[3], ys[3];
        bool smooth;
    };
    const Curve curves[] = {
        {"3 points, bent", CURVE_3_POINT, {-100, 10, 100}, {-80, 30, 60}, false},
        {"3 points, smoothed", CURVE_3_POINT, {-100, -20, 100}, {100, -50, 70}, true},
        {"standard with offset", CURVE_STANDARD, {-100, 0, 100}, {-25, 0, 100}, false},
    };
    struct Share {
        const char* name;
        int8_t intensity;
        int16_t control8;  // Sa: the mix switch's control
    };
    // The last two give a share of zero in different ways, one through the intensity and one
    // through the switch.
    const Share shares[] = {
        {"full", 100, 4000},
        {"negative", -73, 4000},
        {"intensity 0", 0, 4000},
        {"switch off", 55, -4000},
    };
    // Master and mirrored value: alike, apart, and apart by one unit.
    const auto mirroredOf = [](int kind, int v) { return kind == 0 ? v : kind == 1 ? -v / 3 : v + 1; };
    config.control.items[8].type = CONTROL_SWITCH3;
    ModelFunction& master = fn(FUNC_ELEVATOR);
    const int slaveIndex = m.getFunctionIndexById(FUNC_RUDDER);
    ModelFunction& slave = fn(FUNC_RUDDER);
    for (const Curve& c : curves) {
        FunctionMix mix;
        mix.curveType = c.type;
        std::memcpy(mix.pointsIn, c.xs, sizeof c.xs);
        std::memcpy(mix.pointsOut, c.ys, sizeof c.ys);
        mix.smoothCurve = c.smooth ? 1 : 0;
        mix.sw = controlSwitch(8, 4000);
        CurveTable table;
        // The table must be built from the same points and smoothing as the mix holds, or the two
        // paths would evaluate different curves. Intensity and bits are no part of it, so one
        // table serves all the shares below.
        table.build(c.type, mix.pointsIn, mix.pointsOut, c.smooth);
        for (const Share& share : shares) {
            setControl(8, share.control8);
            mix.intensity = share.intensity;
            // Direction clear negates the elevator's mirrored value, so kind 0 gives equal sides
            // with MIX_DIRECTION and opposite ones without it. Neither value sets an S-Link, so
            // evaluating twice leaves the slave's totals alone.
            for (uint8_t bits : {uint8_t(0), uint8_t(MIX_DIRECTION)}) {
                mix.bits = bits;
                for (int kind = 0; kind < 3; kind++) {
                    int differing = 0, first = 0;
                    // The steps of 7 run from -4000 to 3994, so the mirrored value v + 1 stays
                    // inside the travel too.
                    for (int v = -4000; v <= 4000; v += 7) {
                        master.output = static_cast<int16_t>(v);
                        master.mirroredOutput = static_cast<int16_t>(mirroredOf(kind, v));
                        FunctionMixDest planned, oracle;
                        planned.master = oracle.master = FUNC_ELEVATOR;
                        planned.slave = oracle.slave = FUNC_RUDDER;
                        mix.evaluate(20, planned, &m, &slave, slaveIndex, &master, &table, false);
                        mix.evaluate(20, oracle, &m, &slave, slaveIndex, &master, nullptr, false);
                        // The count goes up just when the results differ, and the first such
                        // master value is kept. One expectation after the loop then reports a
                        // whole sweep instead of a line per value.
                        if ((planned.result != oracle.result || planned.mirrorResult != oracle.mirrorResult)
                            && differing++ == 0)
                            first = v;
                    }
                    EXPECT_EQ(differing, 0) << c.name << ", " << share.name << ", bits " << int(bits)
                                            << ", sides " << kind << ", first at master " << first;
                }
            }
        }
    }
}

TEST(FreeMixShares, PerServoPercentsBySign)
{
    FunctionMix mix;
    // Servo 1 gets 50 % of positive values and 30 % of negative ones; servo 0 keeps its default of
    // 100 %.
    mix.sOutput[1] = 50;
    mix.sOutputN[1] = 30;
    FunctionMixDest dest;
    struct Case {
        int16_t result, mirror;
        uint8_t servo, count;
        bool master;
        int16_t expect;
    };
    // The master flag picks result, otherwise mirrorResult, and the sign of that value picks the
    // percentage. With a count of 1 or 0 the percentages are not applied, so servo 1 passes 1000
    // and 777 unchanged. Servo 4 of 2 gets 0.
    const Case cases[] = {
        {1000, 0, 0, 2, true, 1000},   {1000, 0, 1, 2, true, 500},  {-1000, 0, 1, 2, true, -300},
        {0, -1000, 1, 2, false, -300}, {1000, 0, 1, 1, true, 1000}, {0, 777, 1, 0, false, 777},
        {1000, 0, 4, 2, true, 0},      {-1, 0, 1, 2, true, 0},  // -30 / 100 toward zero
    };
    for (const Case& c : cases) {
        dest.result = c.result;
        dest.mirrorResult = c.mirror;
        EXPECT_EQ(mix.getValue(dest, c.servo, c.count, c.master), c.expect)
            << c.result << " " << c.mirror << " servo " << int(c.servo) << " of " << int(c.count);
    }
}

// A result's product in int: truncated toward zero inside the range, the range's ends beyond it
// (an infinity too), 0 for NaN; 2^31 itself is already beyond.
TEST(FreeMixShares, ProductsTruncateToTheIntRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float v;
        int expect;
    };
    // Converting a float outside the int range, or NaN, is undefined in C++, so the function has
    // to sort these out before it casts. Floats just below 2^31 are 128 apart, which makes
    // 2147483520 the largest that still fits, while -2^31 is exactly INT_MIN.
    const Case cases[] = {
        {0.0f, 0},
        {-0.9f, 0},
        {1.9f, 1},
        {-2.5f, -2},
        {2147483520.0f, 2147483520},  // the last float below 2^31
        {-2147483520.0f, -2147483520},
        {2147483648.0f, INT_MAX},
        {-2147483648.0f, INT_MIN},
        {3e9f, INT_MAX},
        {-3e9f, INT_MIN},
        {inf, INT_MAX},
        {-inf, INT_MIN},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mixstep::truncToInt(c.v), c.expect) << c.v;
}

}  // namespace test_freemix
