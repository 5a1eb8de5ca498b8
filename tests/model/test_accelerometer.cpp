// The attitude filter, the accelerometer axes with their shaping and gestures, and the app
// controls' transitions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "model/control.h"
#include "model/freesiximu.h"
#include "model/model_accelerometer.h"
#include "model/model_luacontrol.h"

namespace test_accelerometer {

namespace {

// The filter and the raw inputs as a level, resting transmitter; restored afterwards.
class AttitudeTest : public ::testing::Test {
protected:
    // The tests write straight into the global filter, so the one in use is set aside here and a
    // new one takes its place.
    void SetUp() override
    {
        saved = imu;
        // A new object is needed because init() leaves an estimate in progress alone; calling
        // init() by itself would carry the previous test's angles over.
        imu = FreeSixIMU();
        imu.init();
        rest();
    }
    void TearDown() override
    {
        imu = saved;
        rest();
        // Must follow rest(), which would put -2000 back on this axis.
        accelInputs[2] = 0;
    }
    static void rest()
    {
        // With these two at zero the filter skips its gravity correction, so the estimate moves by
        // the gyro alone until a test sets them.
        accelInputs[0] = accelInputs[1] = 0;
        accelInputs[2] = -2000;  // 1 g on the third axis
        gyroInputs[0] = gyroInputs[1] = gyroInputs[2] = 0;
    }
    static std::vector<float> angles()
    {
        float a[3];
        imu.getYawPitchRoll(a);
        return {a[0], a[1], a[2]};
    }

private:
    FreeSixIMU saved;
};

// With smoothing off, a single setRollPitchYaw call lands on the target angle. A filter of 10
// would move it only an eleventh of the way.
AccelerometerSetting plainAxes()
{
    AccelerometerSetting a;
    for (AccelAxis& x : a.axes)
        x.filter = 0;
    return a;
}

}  // namespace

// ---- the attitude filter -------------------------------------------------------------------------

TEST_F(AttitudeTest, InitOnceThenALevelRestingTransmitterStaysLevel)
{
    EXPECT_EQ(imu.q0, 1.0f);
    EXPECT_EQ(imu.axisSigns[0], -1);
    EXPECT_EQ(imu.axisSigns[3], 1);
    EXPECT_EQ(imu.twoKp, 1.0f);
    EXPECT_EQ(imu.twoKi, 0.02f);
    // 50 / 14.35 is about 3.5 degrees per second, which over 100 cycles of 20 ms would add up to 7
    // degrees. The exact comparisons that follow hold only if the reading is dropped altogether.
    gyroInputs[0] = 50;  // inside the gyro's dead band
    for (int i = 0; i < 100; i++)
        imu.update(20);
    EXPECT_EQ(imu.q0, 1.0f);
    EXPECT_EQ(imu.q1, 0.0f);
    EXPECT_EQ(imu.q2, 0.0f);
    EXPECT_EQ(imu.q3, 0.0f);
    EXPECT_EQ(angles(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    // The rate follows from the milliseconds given to update(): 1000 / 20 = 50 per second.
    EXPECT_FLOAT_EQ(imu.sampleFreq, 50.0f);

    // A second init keeps the estimate in progress.
    imu.q0 = 0.5f;
    imu.init();
    EXPECT_EQ(imu.q0, 0.5f);
}

TEST_F(AttitudeTest, TurningAboutOneAxisIntegratesTheRate)
{
    struct Case {
        const char* name;
        int gyroAxis;
        int16_t reading;  // 14.35 per degree per second
        int cycles;
        std::vector<float> expected;  // degrees
    };
    // The gyro count is divided by 14.35 and integrated over the cycles: 1435 / 14.35 = 100
    // degrees per second, and 50 cycles of 20 ms are 1 s, so the turn is 100 degrees.
    const Case cases[] = {
        {"heading, 100 deg/s for 1 s", 2, 1435, 50, {0.0f, 0.0f, 100.0f}},
        {"heading the other way", 2, -1435, 50, {0.0f, 0.0f, -100.0f}},
        {"first tilt, 100 deg/s for 0.5 s", 0, 1435, 25, {50.0f, 0.0f, 0.0f}},
        {"second tilt, 100 deg/s for 0.3 s", 1, 1435, 15, {0.0f, 30.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each turn has to start from the level estimate, or the angles of the earlier cases would
        // mix into this one.
        imu = FreeSixIMU();
        imu.init();
        gyroInputs[c.gyroAxis] = c.reading;
        for (int i = 0; i < c.cycles; i++)
            imu.update(20);
        // Released before the next case, which would otherwise turn about two axes at once.
        gyroInputs[c.gyroAxis] = 0;
        const std::vector<float> a = angles();
        // Size and sign are checked apart: this loop also holds the two untouched axes within half
        // a degree of zero, where a sign would mean nothing.
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(std::fabs(a[i]), std::fabs(c.expected[i]), 0.5f) << i;
        // The direction of each turn as the filter reports it.
        for (int i = 0; i < 3; i++)
            if (c.expected[i] != 0.0f) {
                EXPECT_EQ(a[i] > 0, c.expected[i] > 0) << i;
            }
    }
}

// Calls the inner step directly with a zero turn rate, so a change of q1 can only come from
// gravity. A zero in the first or the third component makes the step leave gravity out.
TEST_F(AttitudeTest, GravityPullsATiltedEstimateBackUnlessAComponentIsZero)
{
    // Tilted estimate, level measurement with all three components present: corrected.
    struct Case {
        const char* name;
        float ax, ay, az;
        bool corrected;
    };
    const Case cases[] = {
        {"all components", 0.01f, 0.01f, 1.0f, true},
        {"first component zero", 0.0f, 0.01f, 1.0f, false},
        {"third component zero", 0.01f, 0.01f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imu = FreeSixIMU();
        imu.init();
        // AHRSupdate is called without update(), which would have set the rate from its
        // milliseconds, so it is given by hand.
        imu.sampleFreq = 50.0f;
        // A quaternion holds half the angle: cos and sin of 0.2 stand for a tilt of 0.4 radians.
        imu.q0 = std::cos(0.2f);
        imu.q1 = std::sin(0.2f);  // about 23 degrees about the first axis
        const float before = imu.q1;
        imu.AHRSupdate(0, 0, 0, c.ax, c.ay, c.az, 0, 0, 0);
        // Comparing the outcome with the flag covers both kinds of case: q1 must fall from 0.1987
        // by more than the margin when corrected, and must not when skipped.
        EXPECT_EQ(imu.q1 < before - 1e-4f, c.corrected);
        // The integral term starts at zero, so it shows whether the feedback ran at all.
        EXPECT_EQ(imu.integralFBx != 0.0f, c.corrected);
    }
}

TEST_F(AttitudeTest, RealAccelerationAddsTwoThousandTimesGravity)
{
    const float raw[3] = {100.0f, -200.0f, -2000.0f};
    float out[3];
    // The fresh estimate is level, so its gravity is 1 on the third axis alone: -2000 + 2000 * 1 =
    // 0, while the other two readings pass unchanged.
    imu.getRealAccel(out, raw);
    EXPECT_EQ(out[0], 100.0f);
    EXPECT_EQ(out[1], -200.0f);
    EXPECT_EQ(out[2], 0.0f);
    float g[3];
    const float q[4] = {0.0f, 1.0f, 0.0f, 0.0f};  // upside down
    FreeSixIMU::getGravity(g, q);
    EXPECT_EQ(g[2], -1.0f);
}

// The angles as the filter once made them, with std::atan2: the oracle of the direct call.
void anglesByStdAtan2(const float* q, float* out)
{
    float g[3];
    FreeSixIMU::getGravity(g, q);
    // Heading, taken from the quaternion itself. It covers the full circle because the second
    // argument can be negative.
    out[2]
        = std::atan2(2.0f * q[1] * q[2] - 2.0f * q[0] * q[3], 2.0f * q[0] * q[0] + 2.0f * q[1] * q[1] - 1.0f);
    // Each tilt compares one gravity component with the length of the other two. That length is
    // never negative, so the tilts stay within a quarter turn either way.
    out[0] = -std::atan2(g[0], std::sqrt(g[1] * g[1] + g[2] * g[2]));
    out[1] = -std::atan2(g[1], std::sqrt(g[0] * g[0] + g[2] * g[2]));
}

TEST_F(AttitudeTest, AnglesKeepEveryBitOfStdAtan2)
{
    // Edge cases for the signs of zero. {0, 0, 1, 0} puts +0 over -1 into the heading and gives
    // +pi, while the entry of signed zeros gives -0 over -1 and so -pi.
    std::vector<std::vector<float>> quaternions = {
        {1.0f, 0.0f, 0.0f, 0.0f},      {-1.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.0f, 0.0f},      {0.0f, 0.0f, 0.0f, 1.0f},
        {-0.0f, -0.0f, 0.0f, -0.0f},   {0.5f, 0.5f, 0.5f, 0.5f},
        {0.0f, 0.0f, 1.0f, 0.0f},      {1.0f, 1e-30f, 0.0f, 0.0f},
        {1.0f, 0.0f, -1e-30f, 1e-20f}, {0.70710677f, 0.0f, 0.0f, -0.70710677f},
    };
    // The fixed seed repeats the same inputs on every run. The parts are not scaled to length 1,
    // so the match must hold for unnormalised quaternions too.
    std::mt19937 rng(73);
    std::uniform_real_distribution<float> part(-1.0f, 1.0f);
    for (int n = 0; n < 2000; n++)
        quaternions.push_back({part(rng), part(rng), part(rng), part(rng)});
    for (const std::vector<float>& q : quaternions) {
        imu.q0 = q[0];
        imu.q1 = q[1];
        imu.q2 = q[2];
        imu.q3 = q[3];
        float got[3], want[3];
        imu.getYawPitchRollRad(got);
        anglesByStdAtan2(q.data(), want);
        // Comparing bytes tells -0 from +0, which a float comparison would take as equal.
        EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << q[0] << " " << q[1] << " " << q[2] << " " << q[3]
                                                         << ": " << got[0] << " " << got[1] << " " << got[2];
    }
}

TEST_F(AttitudeTest, ValuesSwapAndMirrorTheSensorAxes)
{
    accelInputs[0] = 100;
    accelInputs[1] = 200;
    accelInputs[2] = 300;
    gyroInputs[0] = 1435;
    gyroInputs[1] = 2870;
    gyroInputs[2] = -1435;
    float v[6];
    // The three accelerations come first, negated but in raw counts. The turn rates follow in
    // degrees per second with the first two gyro axes swapped: raw axis 0 lands in v[4] and raw
    // axis 1, negated, in v[3].
    imu.getValues(v);
    EXPECT_EQ(v[0], -100.0f);
    EXPECT_EQ(v[1], -200.0f);
    EXPECT_EQ(v[2], -300.0f);
    EXPECT_FLOAT_EQ(v[4], 100.0f);
    EXPECT_FLOAT_EQ(v[3], -200.0f);
    EXPECT_FLOAT_EQ(v[5], 100.0f);
}

// ---- accelerometer axes --------------------------------------------------------------------------

TEST_F(AttitudeTest, AxesFromAnglesWithRateDeadZoneOffsetAndSmoothing)
{
    struct Case {
        const char* name;
        void (*setup)(AccelerometerSetting&);
        float x, y, z;
        uint8_t axis;
        int16_t proportional, asSwitch;
    };
    // Tilts scale 90 degrees to 4000: 46 / 90 * 4000 = 2044. The rate is a percentage applied
    // first, so 20 degrees at 200 count as 40 and give 1777. A dead zone of 10 is 10 % of 90, or 9
    // degrees, and the rest is stretched: -54 leaves 45, 45 * 90 / 81 = 50 degrees, hence -2222.
    const Case cases[] = {
        {"45 degrees truncates below 2000", [](AccelerometerSetting&) {}, 45, 0, 0, 0, 1999, 0},
        {"46 degrees", [](AccelerometerSetting&) {}, 46, 0, 0, 0, 2044, 4000},
        {"-46 degrees", [](AccelerometerSetting&) {}, -46, 0, 0, 0, -2044, -4000},
        {"GXL beyond -45", [](AccelerometerSetting&) {}, -46, 0, 0, 5, 4000, 4000},
        {"GXL at -44", [](AccelerometerSetting&) {}, -44, 0, 0, 5, -4000, -4000},
        {"GXR beyond 45", [](AccelerometerSetting&) {}, 46, 0, 0, 6, 4000, 4000},
        {"rate 200 doubles", [](AccelerometerSetting& a) { a.axes[0].rate = 200; }, 20, 0, 0, 0, 1777, 0},
        {"tilt clamped at 90, truncated", [](AccelerometerSetting& a) { a.axes[1].rate = 400; }, 0, 60, 0, 1,
         3999, 4000},
        {"pitch offset (the first axis's neutral) adds to Y",
         [](AccelerometerSetting& a) { a.axes[0].neutral = 10; }, 0, 0, 0, 1, 444, 0},
        {"pitch offset ignored on X", [](AccelerometerSetting& a) { a.axes[0].neutral = 10; }, 0, 0, 0, 0, 0,
         0},
        {"the other axes' neutrals unused",
         [](AccelerometerSetting& a) { a.axes[1].neutral = a.axes[2].neutral = 10; }, 0, 0, 0, 1, 0, 0},
        {"dead zone 10 swallows 9 degrees", [](AccelerometerSetting& a) { a.axes[0].deadZone = 10; }, 9, 0, 0,
         0, 0, 0},
        {"dead zone 10 stretches the rest", [](AccelerometerSetting& a) { a.axes[0].deadZone = 10; }, -54, 0,
         0, 0, -2222, -4000},
        {"dead zone 100 reads 0", [](AccelerometerSetting& a) { a.axes[1].deadZone = 100; }, 0, 80, 0, 1, 0,
         0},
        {"heading, 180 gives 4000", [](AccelerometerSetting&) {}, 0, 0, 179, 2, 3977, 4000},
        {"heading rate 50", [](AccelerometerSetting& a) { a.axes[2].rate = 50; }, 0, 0, 100, 2, 1111, 0},
        {"axis 8 does not exist", [](AccelerometerSetting&) {}, 45, 0, 0, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccelerometerSetting a = plainAxes();
        c.setup(a);
        // Only this call works out the angles; both getAxis reads that follow use the stored
        // result.
        a.setRollPitchYaw(c.x, c.y, c.z);
        EXPECT_EQ(a.getAxis(c.axis, true), c.proportional);
        EXPECT_EQ(a.getAxis(c.axis, false), c.asSwitch);
    }
}

TEST_F(AttitudeTest, DeadZoneKeepsTheFullRangeAndFilterKeepsTenElevenths)
{
    AccelerometerSetting a = plainAxes();
    a.axes[0].deadZone = 10;
    a.setRollPitchYaw(90, 0, 0);
    // The stretch ends where it began: (90 - 9) * 90 / 81 = 90, so full tilt still gives full
    // travel.
    EXPECT_NEAR(a.angleX, 90.0f, 1e-4f);

    AccelerometerSetting f;
    f.axes[0].filter = 10;
    f.setRollPitchYaw(11, 0, 0);
    // Each step keeps 10/11 of the old angle and adds 1/11 of the input: 0 + 11 / 11 = 1, and the
    // second step gives 10/11 + 1.
    EXPECT_NEAR(f.angleX, 1.0f, 1e-5f);
    f.setRollPitchYaw(11, 0, 0);
    EXPECT_NEAR(f.angleX, 10.0f / 11.0f + 1.0f, 1e-5f);
}

TEST_F(AttitudeTest, HeadingUnwrapsAcrossTheHalfTurn)
{
    struct Case {
        const char* name;
        uint16_t rate;
        // The last input is held with the rate already applied. At rate 200 it is 358 for 179
        // degrees.
        float last, accumulated, z;
        float expected;
    };
    // A jump of more than half a turn is taken the short way round: -179 - 179 = -358, plus 360
    // gives 2. At rate 200 the full turn counts as 720: -358 - 358 + 720 = 4.
    const Case cases[] = {
        {"179 to -179 is +2", 100, 179, 0, -179, 2},
        {"-179 to 179 is -2", 100, -179, 0, 179, -2},
        {"rate 200 scales the jump", 200, 358, 0, -179, 4},
        {"changes below 0.1 are ignored", 100, 10, 5, 10.05f, 5},
        {"the accumulator stops at 180", 100, 0, 170, 20, 180},
        {"and at -180", 100, 0, -170, -20, -180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccelerometerSetting a = plainAxes();
        a.axes[2].rate = c.rate;
        a.lastZInput = c.last;
        a.zAccumulator = c.accumulated;
        a.setRollPitchYaw(0, 0, c.z);
        EXPECT_NEAR(a.zAccumulator, c.expected, 1e-3f);
        // Matches the accumulator in one step only because plainAxes() turned the smoothing off.
        EXPECT_NEAR(a.angleZ, c.expected, 1e-3f);
    }
}

TEST_F(AttitudeTest, MotionLevelReadsAsGHi)
{
    struct Case {
        float level;
        int16_t proportional, asSwitch;
    };
    // The level reads as (level - 2) * 4000, held within full travel: 1.5 gives -2000, and 9 stops
    // at 4000.
    const Case cases[] = {{0.5f, -4000, -4000}, {1.0f, -4000, -4000}, {1.5f, -2000, 0},  {2.0f, 0, 0},
                          {2.5f, 2000, 0},      {3.0f, 4000, 4000},   {9.0f, 4000, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        AccelerometerSetting a;
        a.motionLevel = c.level;
        EXPECT_EQ(a.getAxis(7, true), c.proportional);
        EXPECT_EQ(a.getAxis(7, false), c.asSwitch);
    }
    // At rest the level decays by 0.9 per step; a shake raises it.
    AccelerometerSetting a;
    a.motionLevel = 1.0f;
    a.setRollPitchYaw(0, 0, 0);
    EXPECT_NEAR(a.motionLevel, 0.9f, 1e-6f);
    accelInputs[0] = 4000;  // 2 g along the first axis
    // 2583 / 14.35 is 180 degrees per second. Together with the 2 g push the new share is 3.0, and
    // a tenth of it joins the decayed 0.9 * 0.9, giving 1.11.
    gyroInputs[2] = 2583;
    a.setRollPitchYaw(0, 0, 0);
    EXPECT_NEAR(a.motionLevel, 0.1f * (1.0f + 2.0f) + 0.81f, 1e-5f);
}

TEST_F(AttitudeTest, GesturesFromPushesWhileStill)
{
    struct Step {
        int16_t ax;  // raw first-axis reading, 2000 = 1 g
        int cycles;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int16_t ay, gyro;
        int8_t state;
    };
    // A push counts after four cycles. The negative one leaves state 1, and a push the other way
    // then makes the gesture, 2 or -2 by the order of the two. 150 is only 0.075 g and stays under
    // the threshold.
    const Case cases[] = {
        {"negative then positive: G/R", {{-400, 4}, {400, 4}}, 0, 0, 2},
        {"positive then negative: G/L", {{400, 4}, {-400, 4}}, 0, 0, -2},
        {"a push held too short waits", {{-400, 3}}, 0, 0, 3},
        {"a single push then quiet", {{-400, 4}}, 0, 0, 1},
        {"the gesture holds 19 quiet cycles", {{-400, 4}, {400, 4}, {0, 19}}, 0, 0, 2},
        {"and ends on the 20th", {{-400, 4}, {400, 4}, {0, 20}}, 0, 0, 0},
        {"pushes below 0.1 g count for nothing", {{-150, 4}, {150, 4}}, 0, 0, 0},
        {"not still: the second axis moves", {{-400, 4}, {400, 4}}, 600, 0, 0},
        {"not still: a fast turn", {{-400, 4}, {400, 4}}, 0, 2000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object per case, since the gesture state and its counters live in it from step to
        // step.
        AccelerometerSetting a;
        accelInputs[1] = c.ay;
        gyroInputs[0] = c.gyro;
        for (const Step& s : c.steps) {
            accelInputs[0] = s.ax;
            for (int i = 0; i < s.cycles; i++)
                a.setRollPitchYaw(0, 0, 0);
        }
        EXPECT_EQ(a.gestureState, c.state);
        // The gesture axes know only the two ends: axis 3 is on for state -2 and axis 4 for state
        // 2, and any other state reads -4000 on both.
        EXPECT_EQ(a.getAxis(3, true), c.state == -2 ? 4000 : -4000);
        EXPECT_EQ(a.getAxis(4, true), c.state == 2 ? 4000 : -4000);
        // Clears the second axis and the gyro as well as the push, so a disturbance set for this
        // case does not outlast it.
        rest();
    }
}

// ---- app controls --------------------------------------------------------------------------------

TEST(LuaControl, TransitionsLinearAndExponential)
{
    LuaControl c;
    c.flags = LUACTRL_ACTIVE;
    c.setValue(-1.0f, 0, 0);
    EXPECT_EQ(c.value, -1.0f);  // time 0 jumps
    c.setValue(1.0f, 1000, 0);
    // 49 cycles of 20 ms are 980 of the 1000 ms, so the linear path stands at -1 + 2 * 0.98 =
    // 0.96.
    for (int i = 0; i < 49; i++)
        c.update(20);
    EXPECT_LT(c.value, 1.0f);
    EXPECT_NEAR(c.value, 0.96f, 1e-4f);
    c.update(20);
    EXPECT_NEAR(c.value, 1.0f, 1e-5f);
    for (int i = 0; i < 5; i++) {
        c.update(20);
        EXPECT_LE(c.value, 1.0f);  // never past the target
    }
    EXPECT_EQ(c.value, 1.0f);

    // Jumps back first, so that the exponential path has the whole distance of 2 to go.
    c.setValue(-1.0f, 0, 0);
    c.setValue(1.0f, 1000, 1);
    c.update(20);
    // Each step covers 20 / (1000 + 20) of what is left, so the steps shrink and the target is
    // approached rather than met at 1000 ms.
    EXPECT_NEAR(c.value, -1.0f + 2.0f * 20.0f / 1020.0f, 1e-6f);
    for (int i = 0; i < 1000; i++)
        c.update(20);
    EXPECT_GT(c.value, 0.99f);

    // Without an application driving it, nothing moves.
    c.flags = 0;
    c.setValue(-1.0f, 1000, 0);
    // The value must still be near 1: with the flags cleared, the new target of -1 is not
    // followed.
    c.update(20);
    EXPECT_GT(c.value, 0.99f);
}

}  // namespace test_accelerometer
