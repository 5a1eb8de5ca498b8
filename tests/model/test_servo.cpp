// The servo stage of one output: travel and trims by trim mode and their reversed forms, middle,
// balance curve, limits, slow-down, the flight-mode fade for one- and multi-servo functions,
// the test sweep and the sequencer override.

#include <gtest/gtest.h>

#include "switchtest.h"

namespace test_servo {

namespace {

// A servo with the given travel, trims and flags, fed once from a value before curve of 0.
struct ServoSetup {
    int32_t mode = TRIM_CENTERED;
    int16_t trim = 0;    // digital
    int16_t offset = 0;  // physical
    bool reversed = false;
    int16_t maxPos = 100, maxNeg = -100;
};

int16_t once(const ServoSetup& s, int16_t value)
{
    ModelServo servo;
    servo.trimMode = s.mode;
    servo.trimValue = s.trim;
    servo.trimOffset = s.offset;
    servo.maxPositive = s.maxPos;
    servo.maxNegative = s.maxNeg;
    servo.maxPositiveLimit = 200;
    servo.maxNegativeLimit = -200;
    if (s.reversed)
        servo.flags |= SERVO_REVERSED;
    return servo.getValue(nullptr, 1, value, 20, 0, false);
}

// Cycles of dt 20 until the servo's output equals `target` (at most `limit`).
int cyclesTo(ModelServo& servo, Model* model, int16_t code, int16_t input, int16_t target, int16_t fade = 0,
             int limit = 1000)
{
    for (int n = 1; n <= limit; n++) {
        if (servo.getValue(model, code, input, 20, fade, false) == target)
            return n;
    }
    return -1;
}

}  // namespace

TEST(ServoStage, TravelAndTrimByTrimMode)
{
    struct Case {
        const char* name;
        ServoSetup setup;
        int16_t value;
        int16_t expect;
    };
    const ServoSetup centred{}, trim400{TRIM_CENTERED, 400};
    const ServoSetup linear{TRIM_LINEAR, 400}, low{TRIM_THRO_LOW, 400};
    const ServoSetup half{TRIM_THR_L50, 400}, high{TRIM_THRO_HIGH, 400};
    const ServoSetup asymmetric{TRIM_CENTERED, 0, 0, false, 120, -80};
    const ServoSetup raw{5, 400, 200};
    const Case cases[] = {
        {"defaults pass full travel", centred, 4000, 4000},
        {"no clamp before the limit", centred, 5000, 5000},
        {"centred trim moves the centre", trim400, 0, 400},
        {"centred trim keeps the top", trim400, 4000, 4000},
        {"centred trim keeps the bottom", trim400, -4000, -4000},
        {"centred trim dropped beyond full travel", trim400, 4400, 4400},
        {"asymmetric travel up", asymmetric, 4000, 4800},
        {"asymmetric travel down", asymmetric, -4000, -3200},
        {"asymmetric travel halfway", asymmetric, 2000, 2400},
        {"linear trim shifts the top", linear, 4000, 4400},
        {"linear trim shifts the bottom", linear, -4000, -3600},
        {"throttle-low trim at the bottom", low, -4000, -3600},
        {"throttle-low trim gone at the top", low, 4000, 4000},
        {"throttle-low trim halfway", low, 0, 200},
        {"throttle-low trim dropped above full travel", low, 5000, 5000},
        {"half trim at the bottom", half, -4000, -3600},
        {"half trim fades out at the centre", half, 0, 0},
        {"half trim halfway down", half, -2000, -1800},
        {"half trim leaves the top half", half, 2000, 2000},
        {"throttle-high trim at the top", high, 4000, 4400},
        {"throttle-high trim gone at the bottom", high, -4000, -4000},
        {"throttle-high trim halfway", high, 0, 200},
        {"other modes pass the value untouched", raw, 1234, 1234},
        {"physical trim adds", {TRIM_CENTERED, 0, 200}, 0, 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(once(c.setup, c.value), c.expect) << c.name;
}

TEST(ServoStage, ReversedTrimStaysAtItsStickEnd)
{
    struct Case {
        const char* name;
        int32_t mode;
        int16_t value;
        int16_t expect;
    };
    // Trim 400 throughout.
    const Case cases[] = {
        {"centred, top", TRIM_CENTERED, 4000, -4000},
        {"centred, centre", TRIM_CENTERED, 0, -400},
        {"centred, bottom", TRIM_CENTERED, -4000, 4000},
        {"linear", TRIM_LINEAR, 4000, -4400},
        {"throttle-low: stick low is now the servo's top", TRIM_THRO_LOW, -4000, 3600},
        {"throttle-low: stick high", TRIM_THRO_LOW, 4000, -4000},
        {"throttle-high: stick high is now the servo's bottom", TRIM_THRO_HIGH, 4000, -4400},
        {"throttle-high: stick low", TRIM_THRO_HIGH, -4000, 4000},
        {"half: upper half", TRIM_THR_L50, 2000, -2000},
        {"half: stick low", TRIM_THR_L50, -4000, 3600},
        {"half: halfway down", TRIM_THR_L50, -2000, 1800},
        {"half: centre", TRIM_THR_L50, 0, 0},
        {"other modes negate only", 6, 1234, -1234},
    };
    for (const Case& c : cases) {
        ServoSetup s;
        s.mode = c.mode;
        s.trim = 400;
        s.reversed = true;
        EXPECT_EQ(once(s, c.value), c.expect) << c.name;
    }
    ServoSetup offset;
    offset.offset = 200;
    offset.reversed = true;
    EXPECT_EQ(once(offset, 0), -200);
    offset.mode = TRIM_THR_L50;
    EXPECT_EQ(once(offset, 1000), -1200);
}

TEST(ServoStage, MiddleCurveAndLimits)
{
    ModelServo servo;
    servo.middle = 10;
    EXPECT_EQ(servo.getValue(nullptr, 1, 0, 20, 0, false), 200);
    EXPECT_EQ(servo.getValue(nullptr, 1, -1000, 20, 0, false), -800);
    servo.middle = 0;

    // The limits act after the curve: 125 % by default.
    EXPECT_EQ(servo.getValue(nullptr, 1, 6000, 20, 0, false), 5000);
    EXPECT_EQ(servo.getValue(nullptr, 1, -6000, 20, 0, false), -5000);
    servo.maxPositiveLimit = 110;
    servo.maxNegativeLimit = -50;
    for (int8_t& c : servo.curve)
        c = 10;
    EXPECT_EQ(servo.getValue(nullptr, 1, 4380, 20, 0, false), 4400);
    EXPECT_EQ(servo.getValue(nullptr, 1, 4340, 20, 0, false), 4380);
    EXPECT_EQ(servo.getValue(nullptr, 1, -3000, 20, 0, false), -2000);
    EXPECT_EQ(servo.getLastValueNoCurve(), -3000);
}

TEST(ServoStage, BalanceCurveIsACatmullRomSplineWithMirroredEnds)
{
    struct Case {
        const char* name;
        int8_t points[13];
        int16_t x;
        int16_t expect;
    };
    const Case cases[] = {
        {"flat 10 adds 40", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 1234, 1274},
        {"flat 10 far below", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, -9000, -8960},
        {"flat 10 far above", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 9000, 9040},
        {"on a point", {0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0}, 0, 40},
        {"on the next point", {0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0}, 1000, 1000},
        {"between points, spline rounded", {0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0}, 500, 523},
        {"between points, other side", {0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0}, -500, -477},
        {"first segment uses the mirrored point", {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -5500, -5482},
        {"below -6000 the first point holds", {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -6500, -6460},
        {"last segment uses the mirrored point", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -10}, 5500, 5482},
        {"from 6000 the last point holds", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -10}, 6000, 5960},
        {"negative offsets", {-10, -10, -10, -10, -10, -10, -10, -10, -10, -10, -10, -10, -10}, 0, -40},
        {"extreme input saturates",
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
         32767,
         32767},
    };
    for (const Case& c : cases) {
        ModelServo servo;
        for (int i = 0; i < 13; i++)
            servo.curve[i] = c.points[i];
        EXPECT_EQ(servo.applyCurve(c.x), c.expect) << c.name;
    }
}

TEST(ServoStage, SlowDownPerDirectionFromTheValueBeforeTheCurve)
{
    ModelServo servo;
    servo.getValue(nullptr, 1, -4000, 20, 0, false);
    servo.delayPositive = 10;
    // 160 per 20 ms: a full travel takes 50 cycles.
    EXPECT_EQ(cyclesTo(servo, nullptr, 1, 4000, 4000), 50);
    // No delay downwards: a jump.
    EXPECT_EQ(servo.getValue(nullptr, 1, -4000, 20, 0, false), -4000);
    servo.delayNegative = 255;
    servo.getValue(nullptr, 1, 0, 20, 0, false);
    EXPECT_EQ(servo.getLastValue(), -3840);
    // At least one unit per cycle however long the delay.
    EXPECT_EQ(servo.getValue(nullptr, 1, -4000, 1, 0, false), -3841);

    // The slow-down starts from the value before the curve, not from the curved output.
    ModelServo curved;
    for (int8_t& c : curved.curve)
        c = 50;
    curved.getValue(nullptr, 1, 0, 20, 0, false);
    EXPECT_EQ(curved.getLastValue(), 200);
    curved.delayPositive = 10;
    EXPECT_EQ(curved.getValue(nullptr, 1, 4000, 20, 0, false), 360);
}

TEST(ServoStage, SlowDownAndLimitsAtTheirExtremes)
{
    // The slow-down steps and the limits are made once from the settings, in 32 bits: at the ends
    // of their ranges (a damaged file's limits, crossed or beyond a channel value; the longest and
    // a negative cycle time) they give what the wide form gives.
    struct Case {
        const char* name;
        int16_t delayPositive, positiveLimit, negativeLimit;
        int16_t dt;
        int16_t expected;  // for input 4000 from 0
    };
    const Case cases[] = {
        {"the longest cycle", 1, 125, -125, 32767, 4000},
        {"a negative cycle time still steps by one", 1, 125, -125, -20, 1},
        {"crossed limits: the lower one wins", 0, -10, 20, 20, 800},
        {"crossed limits beyond a channel value", 0, -1000, 1000, 20, 32767},
        {"both limits below a channel value", 0, -1000, -2000, 20, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelServo servo;
        servo.delayPositive = c.delayPositive;
        servo.maxPositiveLimit = c.positiveLimit;
        servo.maxNegativeLimit = c.negativeLimit;
        EXPECT_EQ(servo.getValue(nullptr, 1, 4000, c.dt, 0, false), c.expected);
    }
}

TEST(ServoStage, FlightModeFadeOfAOneServoFunction)
{
    ModelServo servo;
    servo.getValue(nullptr, 1, 0, 20, 0, false);
    // Fade 2 s, a jump of 2000: 20 per cycle, the whole way in 100 cycles.
    EXPECT_EQ(servo.getValue(nullptr, 1, 2000, 20, 20, true), 20);
    EXPECT_EQ(cyclesTo(servo, nullptr, 1, 2000, 2000, 20), 99);

    // The output never moves away from a target that comes toward it.
    servo.getValue(nullptr, 1, 0, 20, 0, false);
    servo.sweepPosition = 0;
    servo.getValue(nullptr, 1, 0, 20, 20, false);
    EXPECT_EQ(servo.getValue(nullptr, 1, 2000, 20, 20, true), 20);
    EXPECT_EQ(servo.getValue(nullptr, 1, 1000, 20, 20, false), 20);
    EXPECT_EQ(servo.getValue(nullptr, 1, 10, 20, 20, false), 10);
    // The remainder is used up: the target is followed again.
    EXPECT_EQ(servo.getValue(nullptr, 1, -500, 20, 20, false), -500);

    // Without a fade time the change is a jump.
    EXPECT_EQ(servo.getValue(nullptr, 1, 3000, 20, 0, true), 3000);
}

TEST(ServoStage, FlightModeFadeOfAMultiServoFunctionStepsEvenly)
{
    Model& m = config.model;
    Model fresh(24);
    m = fresh;
    m.wingType = 1;  // two ailerons
    ModelServo servo;
    servo.getValue(&m, FUNC_AILERON, 0, 20, 0, false);
    EXPECT_EQ(servo.getValue(&m, FUNC_AILERON, 2000, 20, 20, true), 20);
    // The remainder shrinks by its step whatever the target does.
    EXPECT_EQ(servo.getValue(&m, FUNC_AILERON, 1000, 20, 20, false), 1000 - 1960);
    EXPECT_EQ(servo.sweepPosition, 1960);
    EXPECT_EQ(servo.fadeStep, 20);
}

TEST(ServoStage, TestSweepBypassesOnlyFadeAndSlowDown)
{
    ModelServo servo;
    servo.delayPositive = 100;  // 16 per cycle, were it applied
    servo.maxPositive = 50;
    servo.startServoTest(20);  // 2 s per sweep: 80 per 20 ms
    EXPECT_EQ(servo.getValue(nullptr, 1, -3000, 20, 20, true), 40);
    for (int i = 2; i <= 50; i++)
        servo.getValue(nullptr, 1, -3000, 20, 0, false);
    EXPECT_EQ(servo.sweepPosition, 4000);
    EXPECT_EQ(servo.getLastValue(), 2000);  // the travel still applies
    servo.getValue(nullptr, 1, 0, 20, 0, false);
    EXPECT_EQ(servo.sweepPosition, 4000);
    servo.getValue(nullptr, 1, 0, 20, 0, false);
    EXPECT_EQ(servo.sweepPosition, 3920);
    for (int i = 0; i < 200; i++)
        servo.getValue(nullptr, 1, 0, 20, 0, false);
    EXPECT_GE(servo.sweepPosition, -4000);
    EXPECT_LE(servo.sweepPosition, 4000);

    servo.stopServoTest();
    EXPECT_EQ(servo.testCycle, 0);
    EXPECT_FALSE(servo.flags & SERVO_TEST_RUNNING);
    EXPECT_EQ(servo.sweepPosition, 0);
    // The input counts again, slowed down from where the sweep left the servo.
    const int16_t before = servo.getLastValueNoCurve();
    EXPECT_EQ(servo.getValue(nullptr, 1, 4000, 20, 0, false), before < 2000 - 16 ? before + 16 : 2000);
}

TEST(ServoStage, SequencerOverrideReplacesTheInput)
{
    Model& m = config.model;
    Model fresh(24);
    m = fresh;
    m.sequence[1].override = 5;
    m.sequence[1].value = 1500;
    m.sequence[3].override = 5;
    m.sequence[3].value = -999;
    ModelServo& servo = m.servos.data[4];
    EXPECT_EQ(servo.outputIndex, 4);
    EXPECT_EQ(servo.getValue(&m, 0, 3000, 20, 0, false), 1500);
    EXPECT_EQ(m.servos.data[3].getValue(&m, 0, 3000, 20, 0, false), 3000);

    short v = 77;
    m.replaceServoOutput(255, &v);  // Override 0 names no output
    EXPECT_EQ(v, 77);
    m.replaceServoOutput(4, nullptr);
}

TEST(ServoStage, InitKeepsTheOutputIndexAndClearsTheTest)
{
    ModelServo servo;
    servo.outputIndex = 7;
    servo.startServoTest(30);
    servo.flags |= SERVO_REVERSED;
    servo.init();
    EXPECT_EQ(servo.outputIndex, 7);
    EXPECT_EQ(servo.testCycle, 0);
    EXPECT_EQ(servo.flags & (SERVO_TEST_RUNNING | SERVO_REVERSED | SERVO_SWEEP_UP), SERVO_SWEEP_UP);
}

}  // namespace test_servo
