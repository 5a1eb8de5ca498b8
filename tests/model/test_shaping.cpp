// Dual rate, exponential and the function curves: the shaping of one function's input.

#include <gtest/gtest.h>

#include "model/cycleplan.h"
#include "model/model_shapingstep.h"
#include "switchtest.h"

namespace test_shaping {

namespace {

// Curve, rate and expo results are fractions with 1.0 for 100 %, while controls and outputs count
// 4000 for the same. One output unit is thus 0.00025, so this tolerance is far finer than a single
// unit.
constexpr float EPS = 1e-5f;

// A shaping whose delays run: the current model stays in its flight mode.
class Shaping : public ::testing::Test {
protected:
    // A reference to the global model, not a copy: the flight modes and trims written through it
    // are the ones the shaping reads when it resolves its switch and its delay.
    Model& m = config.model;
    FunctionSpec shaping{FUNC_AILERON};

    void SetUp() override
    {
        // Equal values mean that no flight mode changed in this cycle. If they differed, the delay
        // would jump straight to its target, which the end of
        // ValueRunsDelayExpoCurveClampThenDualRate brings about by raising only the actual mode.
        m.actualFlightMode = 0;
        m.previousFlightMode = 0;
    }
};

}  // namespace

TEST(Curves, PolylinesExtrapolateAndTakeTheFirstSegmentThatHoldsX)
{
    struct Case {
        const char* name;
        // Kept as an int so that the table can hold -1 and 13, which lie outside the curve types;
        // both must give 0 instead of reading any points.
        int type;
        int8_t xs[9];
        int8_t ys[9];
        float x;
        float expect;
    };
    // Type 0 adds the first y to x (0.5 + 0.2 = 0.7) and type 1 returns the first y whatever x is,
    // so neither needs x points. The 4-point row falls in the segment from (40, 20) to (100, 100):
    // 20 + 30 * 80 / 60 = 60 %. In the out-of-order row the last segment would give 0.5 at x =
    // 0.75, where the first gives 0.75.
    const Case cases[] = {
        {"3-point at the end", 8, {-100, 0, 100}, {-100, 0, 50}, 1.0f, 0.5f},
        {"3-point beyond the end", 8, {-100, 0, 100}, {-100, 0, 50}, 1.25f, 0.625f},
        {"3-point before the start", 8, {-100, 0, 100}, {-100, 0, 50}, -1.5f, -1.5f},
        {"offset line", 0, {}, {20}, 0.5f, 0.7f},
        {"constant", 1, {}, {-40}, 0.9f, -0.4f},
        {"x points all 0, at 0", 8, {0, 0, 0}, {30, 60, 90}, 0.0f, 0.3f},
        {"x points all 0, below", 8, {0, 0, 0}, {30, 60, 90}, -0.5f, 0.3f},
        {"x points all 0, above", 8, {0, 0, 0}, {30, 60, 90}, 0.5f, 0.6f},
        // Out of order: the first segment holding x wins over the last one's extrapolation.
        {"out of order", 8, {0, 100, 50}, {0, 100, 0}, 0.75f, 0.75f},
        {"9-point uses its ninth point",
         11,
         {-100, -75, -50, -25, 0, 25, 50, 75, 100},
         {0, 0, 0, 0, 0, 0, 0, 0, 80},
         0.875f,
         0.4f},
        {"4-point type", 5, {0, 20, 40, 100}, {0, 10, 20, 100}, 0.7f, 0.6f},
        {"type past 12", 13, {-100, 0, 100}, {-100, 0, 100}, 0.5f, 0.0f},
        {"negative type", -1, {-100, 0, 100}, {-100, 0, 100}, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GetCurve(c.x, c.xs, static_cast<CurveType>(c.type), c.ys, nullptr, false, false),
                    c.expect, EPS)
            << c.name;
    }
}

// All smoothed rows sit in the middle of a segment, where Catmull-Rom weighs the four points as
// (-p0 + 9 p1 + 9 p2 - p3) / 16. That makes the expected values easy to recompute when a point is
// changed.
TEST(Curves, SmoothingRunsCatmullRomThroughTheStoredNeighbours)
{
    const int8_t xs[9] = {-100, -50, 0, 50, 100};
    const int8_t ys[9] = {-100, -20, 0, 20, 100};
    struct Case {
        const char* name;
        int type;
        float x;
        bool smooth;
        float expect;
    };
    // Inner row: (20 + 0 + 180 - 100) / 16 = 6.25 %, against 10 % on the straight line. First row:
    // the mirrored neighbour is 2 * -100 + 20 = -180, so (180 - 900 - 180 - 0) / 16 = -56.25 %.
    // Beyond the end the last slope of 1.6 continues: 1 + 0.2 * 1.6 = 1.32.
    const Case cases[] = {
        // Inner segment: neighbours -20 % and 100 % are the stored points.
        {"inner", 9, 0.25f, true, 0.0625f},
        {"inner, linear", 9, 0.25f, false, 0.1f},
        // First segment: the outer neighbour is mirrored, 2 y0 - y1.
        {"first", 9, -0.75f, true, -0.5625f},
        // Outside the points the curve extrapolates linearly even when smooth.
        {"beyond", 9, 1.2f, true, 1.32f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GetCurve(c.x, xs, static_cast<CurveType>(c.type), ys, nullptr, false, c.smooth), c.expect,
                    EPS)
            << c.name;
    }
    // Type 12 is never smoothed; the same points as a 3-point curve are.
    const int8_t gx[9] = {-100, 0, 100};
    const int8_t gy[9] = {-50, 0, 100};
    EXPECT_NEAR(GetCurve(0.5f, gx, CURVE_GYRO, gy, nullptr, false, true), 0.5f, EPS);
    // The last segment mirrors its missing right neighbour as well: 2 * 100 - 0 = 200, so (50 + 0
    // + 900 - 200) / 16 = 46.875 %.
    EXPECT_NEAR(GetCurve(0.5f, gx, CURVE_3_POINT, gy, nullptr, false, true), 0.46875f, EPS);
}

TEST(Curves, OffsetsShiftThePointsAndKeepSignZeroesATurnedSign)
{
    const int8_t xs[9] = {-100, 0, 100};
    const int8_t ys[9] = {-50, 0, 50};
    // Offsets are fractions added to the stored percents, one for each point: -50 % with 0.6
    // becomes 0.1.
    const float offsets[9] = {0.6f, 0.1f, -0.7f};
    struct Case {
        float x;
        // The zeroing works on each shifted point before the interpolation, not on the result. At
        // x = -0.5 the left point becomes 0 and the middle one 0.1, so the curve still returns
        // 0.05.
        bool keepSign;
        float expect;
    };
    const Case cases[] = {
        {-0.5f, false, 0.1f},                        // (0.1 + 0.1) / 2
        {1.0f, false, -0.2f}, {-0.5f, true, 0.05f},  // -0.5 + 0.6 turned positive: 0
        {1.0f, true, 0.0f},                          // 0.5 - 0.7 turned negative: 0
        {0.0f, true, 0.1f},                          // a point at 0 has no sign to turn
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GetCurve(c.x, xs, CURVE_GYRO, ys, offsets, c.keepSign, false), c.expect, EPS) << c.x;
}

TEST(Curves, MenuOrderMapsToTypesBothWays)
{
    // The pairs are the ends of runs: menu entries 2 to 5 stand for types 8 to 11, and entries 6
    // to 11 for types 2 to 7. A mapping that shifts either run by one fails here in both
    // directions.
    const int16_t menuToType[][2] = {{0, 0}, {1, 1}, {2, 8}, {5, 11}, {6, 2}, {11, 7}};
    for (const auto& p : menuToType) {
        EXPECT_EQ(indexToCurve(p[0]), p[1]);
        EXPECT_EQ(curveToIndex(static_cast<CurveType>(p[1])), p[0]);
    }
    EXPECT_EQ(curveToIndex(CURVE_GYRO), 16);
}

// Positive expo mixes x with its cube: 0.5 at e = 0.5 gives 0.25 + 0.0625 = 0.3125. Negative expo
// mirrors the cube at the end of the travel: 1 - 0.5 * 0.5 * 0.5 = 0.875. Input beyond the ends is
// held at 1 or -1 only while expo is in effect; with e = 0 it passes unchanged, so 1.2 stays 1.2.
TEST(Expo, CurveOfBothSignsAndEnds)
{
    struct Case {
        float x, e, expect;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0.125f}, {0.5f, -1.0f, 0.875f}, {-0.5f, 1.0f, -0.125f}, {0.5f, 0.5f, 0.3125f},
        {1.0f, 1.0f, 1.0f},   {-1.0f, -1.0f, -1.0f}, {1.2f, 0.5f, 1.0f},     {-1.3f, 0.5f, -1.0f},
        {1.2f, 0.0f, 1.2f},   {0.3f, 0.0f, 0.3f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FunctionSpec::expo(c.x, c.e), c.expect, EPS) << c.x << " " << c.e;
}

TEST_F(Shaping, OneSidedExpoAndRateActOverTheWholeTravel)
{
    shaping.expos[0] = 50;    // position 0, positive side
    shaping.expos[1] = -100;  // negative side, used only when symmetric
    struct Case {
        float x;
        bool symmetric;
        float expect;
    };
    // One-sided shaping takes the travel from -1 to 1 as a single range: x = 0 becomes 0.5, expo
    // makes it 0.3125, and mapping back gives 2 * 0.3125 - 1 = -0.375. Symmetric shaping instead
    // picks the expo by the sign of x.
    const Case expoCases[] = {
        {-1.0f, false, -1.0f},  {1.0f, false, 1.0f},   {0.0f, false, -0.375f},
        {-0.5f, true, -0.875f}, {0.5f, true, 0.3125f},
    };
    for (const Case& c : expoCases)
        EXPECT_NEAR(shaping.getExpo(c.x, c.symmetric), c.expect, EPS) << c.x << " " << c.symmetric;

    shaping.dualRate[0] = 50;   // positive
    shaping.dualRate[1] = 100;  // negative
    // Unlike expo, the one-sided rate uses both stored sides: they set the two ends of a straight
    // line, here -1 and 0.5, whose middle is -0.25.
    const Case rateCases[] = {
        {-1.0f, false, -1.0f}, {1.0f, false, 0.5f},  {0.0f, false, -0.25f},
        {0.5f, true, 0.25f},   {-0.5f, true, -0.5f},
    };
    for (const Case& c : rateCases)
        EXPECT_NEAR(shaping.getDualRate(c.x, c.symmetric), c.expect, EPS) << c.x << " " << c.symmetric;
}

// A switch yields only positions 0 and 1, whereas a proportional control or another source yields
// 0 to 2. A control exactly on its on or off point still belongs to the middle position, so 3000
// and -3000 give 1 and -3001 gives 0. The fraction is the raw reading over 4000, independent of
// the position.
TEST_F(Shaping, DualRatePositionBySwitchKind)
{
    struct Case {
        const char* name;
        SwitchItem sw;
        int control;    // control index whose value is set, -1 none
        int16_t value;  // that control's value, or the trim's raw value for the trim source
        int position;
        float fraction;
    };
    const SwitchItem trimSource = derivedSource(SOURCE_TRIM_FIRST, 0, 0, SWITCH_PROPORTIONAL);
    const Case cases[] = {
        {"unassigned", SwitchItem(true, false), -1, 0, 0, 1.0f},
        {"switch on", controlSwitch(8, 4000), 8, 4000, 1, 1.0f},
        {"switch off", controlSwitch(8, 4000), 8, -4000, 0, -1.0f},
        {"control above its on point", proportionalControl(4), 4, 3500, 2, 0.875f},
        {"control between its points", proportionalControl(4), 4, 3000, 1, 0.75f},
        {"control at its off point", proportionalControl(4), 4, -3000, 1, -0.75f},
        {"control below its off point", proportionalControl(4), 4, -3001, 0, -0.75025f},
        {"other source above 0", trimSource, -2, 1, 2, 0.01f},
        {"other source at 0", trimSource, -2, 0, 1, 0.0f},
        {"other source below 0", trimSource, -2, -1, 0, -0.01f},
    };
    config.control.items[8].type = CONTROL_SWITCH3;
    // A trim without a function reads 0, so without this assignment the three trim rows would all
    // land in position 1.
    m.flightModes[0].trims[0].function = FUNC_AILERON;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shaping.drSwitch = c.sw;
        if (c.control >= 0)
            setControl(c.control, c.value);
        // The value -2 marks the rows that read the trim. A trim counts 40 units a step, so a raw
        // value of 1 reads 40, a fraction of 0.01.
        if (c.control == -2)
            m.flightModes[0].trims[0].value = static_cast<int8_t>(c.value);
        float fraction = 0;
        EXPECT_EQ(shaping.getExpoIndex(&fraction), c.position);
        EXPECT_NEAR(fraction, c.fraction, EPS);
    }
}

TEST_F(Shaping, ProportionalDualRateBlendsNeighbouringPositions)
{
    shaping.drSwitch = proportionalControl(4);
    shaping.setRawDrExpo(40, 40, 0, 0, 0);
    shaping.setRawDrExpo(100, 100, 20, 20, 1);
    // The two sides of position 2 differ on purpose for the check: swapping negative and positive
    // would go unnoticed with the equal pairs of the other positions.
    shaping.setRawDrExpo(120, 110, 60, 60, 2);
    struct Case {
        int16_t sw;
        bool smooth;
        float neg, pos, expoPos;
    };
    // With smoothing the reading itself is the blend weight: -2000 is half way to position 0, so
    // the rate is (40 + 100) / 2 = 70 % and the expo (0 + 20) / 2 = 10 %. Without smoothing, -2000
    // lies between the control's off and on points and selects position 1 unblended.
    const Case cases[] = {
        {-2000, true, 0.7f, 0.7f, 0.1f},  // halfway between positions 0 and 1
        {-4000, true, 0.4f, 0.4f, 0.0f},
        {2000, true, 1.1f, 1.05f, 0.4f},   // halfway between positions 1 and 2
        {-2000, false, 1.0f, 1.0f, 0.2f},  // without SmthDR: position 1 as a whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sw);
        setControl(4, c.sw);
        shaping.flags = c.smooth ? shaping.flags | SPEC_SMOOTH_DR : shaping.flags & ~SPEC_SMOOTH_DR;
        float neg = 0, pos = 0;
        shaping.getRawDr(&neg, &pos);
        EXPECT_NEAR(neg, c.neg, EPS);
        EXPECT_NEAR(pos, c.pos, EPS);
        shaping.getRawExpo(&neg, &pos);
        EXPECT_NEAR(pos, c.expoPos, EPS);
    }
}

// A control read past its ends blends the rates past theirs: the output saturates in 16 bits,
// also where the rates are past the range in which the step rounds without bounds.
TEST_F(Shaping, ARateBlendedPastItsEndsSaturatesTheOutput)
{
    shaping.drSwitch = proportionalControl(4);
    shaping.flags |= SPEC_SMOOTH_DR;
    shaping.setRawDrExpo(127, 127, 0, 0, 0);
    // With 0 in the middle and 127 on both ends, the blended rate is simply 127 % times the
    // distance from the centre: 8000 is twice the normal end, so 254 %, and 4000 * 2.54 = 10160.
    shaping.setRawDrExpo(0, 0, 0, 0, 1);
    shaping.setRawDrExpo(127, 127, 0, 0, 2);
    struct Case {
        int16_t sw, input, out;
    };
    const Case cases[] = {
        {8000, 4000, 10160},     // rate 254 %
        {12000, 4000, 15240},    // 381 %
        {12000, -4000, -15240},  //
        {32000, 4000, 32767},    // 1016 %
        {32000, -4000, -32768},  //
        {-32000, 4000, 32767},   // past position 0
        {-32000, -4000, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << " " << c.input);
        setControl(4, c.sw);
        // The delayed state starts at the input, so the delay has nothing to catch up and the
        // output shows the rate alone.
        int16_t out = 0, state = c.input;
        shaping.getValue(c.input, 20, true, &out, &state, nullptr, nullptr, false);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(Shaping, StoredPercentsPerPosition)
{
    // The arguments go negative side first, but storage holds two entries for each position with
    // the positive side first. Position 2 therefore occupies entries 4 and 5 of both arrays.
    shaping.setRawDrExpo(-11, 22, -33, 44, 2);
    int8_t drNeg = 0, drPos = 0, expoNeg = 0, expoPos = 0;
    shaping.getRawDrExpo(&drNeg, &drPos, &expoNeg, &expoPos, 2);
    EXPECT_EQ(drNeg, -11);
    EXPECT_EQ(drPos, 22);
    EXPECT_EQ(expoNeg, -33);
    EXPECT_EQ(expoPos, 44);
    EXPECT_EQ(shaping.dualRate[4], 22);  // positive first
    EXPECT_EQ(shaping.expos[5], -33);
    // A position out of range means position 0.
    shaping.setRawDrExpo(1, 2, 3, 4, 7);
    shaping.getRawDrExpo(&drNeg, &drPos, &expoNeg, &expoPos, -1);
    EXPECT_EQ(drPos, 2);
    // Called without a position, the getter resolves the switch, returns the position it used, and
    // accepts null for the expo values that are not wanted.
    EXPECT_EQ(shaping.getRawDrExpo(&drNeg, &drPos, nullptr, nullptr), 0);  // the unassigned switch's position
}

TEST_F(Shaping, ValueRunsDelayExpoCurveClampThenDualRate)
{
    struct Case {
        const char* name;
        int16_t input;
        int16_t state;  // delayed input before the step
        uint8_t delay;  // both directions
        int curveType;
        int8_t firstY;
        int8_t rate;  // both sides, position 0
        bool symmetric;
        int16_t out, newState, percent;
    };
    // Delays count tenths of a second for the full travel of 8000 units: 20 ms at delay 10 allows
    // 20 * 8000 / 1000 = 160 units. The reported percent is taken before the dual rate, so the
    // clamped row reports 125 while its output is 2500 (62.5 %), and the one-sided row reports 0
    // with an output of -1000.
    const Case cases[] = {
        {"plain", 2000, 0, 0, 0, 0, 100, true, 2000, 2000, 50},
        {"delay of 1 s at 20 ms", 4000, 0, 10, 0, 0, 100, true, 160, 160, 4},
        {"delay down", -4000, 100, 10, 0, 0, 100, true, -60, -60, -2},
        // 150 % is clamped to 125 % before the rate halves it.
        {"clamp before rate", 4000, 4000, 0, 0, 50, 50, true, 2500, 4000, 125},
        {"clamp below", -4000, -4000, 0, 0, -50, 100, true, -5000, -4000, -125},
        {"one-sided rate", 0, 0, 0, 0, 0, 50, false, -1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh spec for each row keeps the curve, delays and rates of one row out of the next.
        FunctionSpec s(FUNC_AILERON);
        s.delayPos = s.delayNeg = c.delay;
        s.curveType = c.curveType;
        s.pointsOut[0] = c.firstY;
        s.dualRate[0] = s.dualRate[1] = c.rate;
        if (!c.symmetric)
            s.dualRate[1] = 100;
        // No row expects 99, so a percent that is never written fails the comparison.
        int16_t out = 0, state = c.state, percent = 99;
        s.getValue(c.input, 20, c.symmetric, &out, &state, &percent, nullptr, false);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(state, c.newState);
        EXPECT_EQ(percent, c.percent);
    }
    // In the cycle of a flight-mode change the delay jumps.
    m.actualFlightMode = 1;
    FunctionSpec s(FUNC_AILERON);
    // This delay alone would let the output reach only 160 after 20 ms; the full 4000 shows that
    // the flight-mode change bypassed it.
    s.delayPos = 10;
    int16_t out = 0, state = 0;
    s.getValue(4000, 20, true, &out, &state, nullptr, nullptr, false);
    EXPECT_EQ(out, 4000);
}

namespace {

// Model::applyDelay and its slew as they were before the cycle's steps took them inline.
short delayBefore(const Model& m, short target, short current, uint8_t up, uint8_t down, short dt)
{
    if (m.actualFlightMode != m.previousFlightMode || target == current
        || (target > current ? up : down) == 0)
        return target;
    if (target > current && up != 0) {
        int step = dt * 8000 / (up * 100);
        // Long delays with short cycles divide to 0: 1 ms at delay 255 is 8000 / 25500. At least
        // one unit a step is needed, or the value would never reach its target.
        if (step < 1)
            step = 1;
        // The step is cut to the remaining distance, so the value lands on the target instead of
        // swinging past it. The arithmetic is done in int, because the distance between two shorts
        // can be as large as 65535.
        return static_cast<short>(current + (step < target - current ? step : target - current));
    }
    if (target < current && down != 0) {
        int step = dt * 8000 / (down * 100);
        if (step < 1)
            step = 1;
        return static_cast<short>(current - (step < current - target ? step : current - target));
    }
    return target;
}

}  // namespace

// The delay the function and mix steps run inline, the function stage's with the steps its shape
// keeps, and Model::applyDelay, against the earlier form: both directions, steps below one unit,
// the last step short of the target, a delay of 0 and a flight-mode change.
TEST(CycleDelay, InlineAndModelDelaysGiveWhatTheEarlierFormGave)
{
    Model& m = config.model;
    // Besides the limits of the type, the values surround 160, the step for 20 ms at delay 10, and
    // 4000, the normal end of travel, so a step can fall one unit short of the target, hit it, or
    // be cut.
    const short values[]
        = {-32768, -5000, -4001, -4000, -161, -160, -1, 0, 1, 2, 159, 160, 161, 4000, 4001, 32767};
    // At 1 ms, delay 80 is the last whose step divides to a full unit (8000 / 8000), and 81 is the
    // first that needs the minimum of one; the neighbours guard that boundary.
    const uint8_t delays[] = {0, 1, 2, 9, 10, 79, 80, 81, 254, 255};
    const short dts[] = {0, 1, 2, 3, 20, 100, 32767};
    const int32_t actual = m.actualFlightMode, previous = m.previousFlightMode;
    for (const bool changed : {false, true}) {
        m.actualFlightMode = 0;
        m.previousFlightMode = changed ? 1 : 0;
        for (const short target : values) {
            for (const short current : values) {
                for (const uint8_t up : delays) {
                    for (const uint8_t down : delays) {
                        for (const short dt : dts) {
                            const short expect = delayBefore(m, target, current, up, down, dt);
                            // The shape's steps know nothing of the flight mode, since
                            // slewedWithin receives only the target, the current value and two
                            // steps. They can match the earlier form only while the mode is
                            // unchanged.
                            if (!changed) {
                                FunctionSpec f;
                                f.delayPos = up;
                                f.delayNeg = down;
                                CyclePlan::FunctionShape shape;
                                shape.build(f, FUNC_ELEVATOR, false);
                                // The steps depend on the cycle time as well as on the delays, so
                                // they must be made after build and again for each dt before rise
                                // and fall are read.
                                shape.makeSteps(dt);
                                ASSERT_EQ(shapingstep::slewedWithin(target, current, shape.rise, shape.fall),
                                          expect)
                                    << target << " from " << current << " up " << int(up) << " down "
                                    << int(down) << " dt " << dt << " by the shape's steps";
                            }
                            ASSERT_EQ(shapingstep::delayed(m, target, current, up, down, dt), expect)
                                << target << " from " << current << " up " << int(up) << " down " << int(down)
                                << " dt " << dt << (changed ? " changed" : "");
                            ASSERT_EQ(m.applyDelay(target, current, up, down, dt), expect)
                                << target << " from " << current << " up " << int(up) << " down " << int(down)
                                << " dt " << dt << (changed ? " changed" : "");
                        }
                    }
                }
            }
        }
    }
    m.actualFlightMode = actual;
    m.previousFlightMode = previous;
}

}  // namespace test_shaping
