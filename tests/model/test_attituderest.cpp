// The attitude filter skipped at rest computes what it computes when it runs in every cycle: the
// filter's state, the accelerometer's angles, motion level and gestures, and every output, over
// random models and sensor readings held still for a while, moved, shaken, in the gyro's dead
// band, with the cycle time, the settings and the filter itself changed in the middle of a rest.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "cyclerandom.h"
#include "runtime/hostcontrols.h"

namespace test_attituderest {

using namespace cyclerandom;

namespace {

// What a cycle left behind, with all of the filter's and the accelerometer's run-time state.
uint64_t attitudeDigest(const Model& m, const Vector<short>& out)
{
    Digest d;
    addCycle(d, m, out);
    for (float v : {imu.q0, imu.q1, imu.q2, imu.q3, imu.integralFBx, imu.integralFBy, imu.integralFBz,
                    imu.sampleFreq, m.accel.lastZInput, m.accel.zAccumulator})
        d.addFloat(v);
    d.add(imu.initialised);
    d.add(m.accel.gestureCounter);
    d.add(m.accel.gestureState);
    return d.value();
}

// The emulated sensor follows the sticks: inputs 0 and 1 tilt it, inputs 2, 3 and 6 turn it.
constexpr int TILT_INPUTS[] = {0, 1};
constexpr int TURN_INPUTS[] = {2, 3, 6};

// The readings of the next hold: all centred, tilted, shaken along the first axis, turned within
// the gyro's dead band, or turned.
void pickReadings(Rng& r, int kind)
{
    for (int i : TILT_INPUTS)
        setHostPosition(i, 0);
    for (int i : TURN_INPUTS)
        setHostPosition(i, 0);
    if (kind == 1) {
        for (int i : TILT_INPUTS)
            setHostPosition(i, static_cast<int16_t>(r.range(-4000, 4000)));
    } else if (kind == 2) {
        setHostPosition(0, static_cast<int16_t>(r.chance(50) ? 600 : -600));
    } else if (kind == 3) {
        setHostPosition(TURN_INPUTS[r.range(0, 2)], static_cast<int16_t>(r.range(-59, 59)));
        setHostPosition(1, static_cast<int16_t>(r.range(-4000, 4000)));
    } else if (kind == 4) {
        for (int i : TURN_INPUTS)
            setHostPosition(i, static_cast<int16_t>(r.range(-3000, 3000)));
    }
}

void randomAxes(Rng& r, AccelerometerSetting& accel)
{
    for (AccelAxis& a : accel.axes) {
        a.filter = static_cast<uint8_t>(r.range(0, 10));
        a.rate = static_cast<uint16_t>(r.range(0, 400));
        a.deadZone = static_cast<uint8_t>(r.chance(50) ? 0 : r.range(1, 100));
        a.neutral = static_cast<int8_t>(r.range(-90, 90));
    }
}

// The filter's and the accelerometer's run-time state.
uint64_t stateDigest(const Model& m)
{
    Digest d;
    for (float v : {imu.q0, imu.q1, imu.q2, imu.q3, imu.integralFBx, imu.integralFBy, imu.integralFBz,
                    imu.sampleFreq, m.accel.angleX, m.accel.angleY, m.accel.angleZ, m.accel.lastZInput,
                    m.accel.zAccumulator, m.accel.motionLevel})
        d.addFloat(v);
    d.add(m.accel.gestureCounter);
    d.add(m.accel.gestureState);
    return d.value();
}

struct HoldRun {
    std::vector<uint64_t> digests;
    int restingCycles = 0;  // cycles that left the filter's and the axes' state as it was
};

// A run of holds: first the sticks centred long enough for the motion level to settle, then short
// holds that each change something in the middle (the cycle time, the axes' settings, the filter
// reset, an angle's sign, readings the gyro's dead band hides), and last holds that tilt, shake,
// turn or move the sticks in every cycle.
HoldRun runHolds(uint64_t seed, const Control& controls, bool afresh)
{
    resetCycleInputs(controls);
    buildRandomModel(seed);
    Model& m = config.model;
    m.planAfresh = afresh;
    Rng r(seed ^ 0x5EED0F1Cull);
    if (r.chance(70))
        randomAxes(r, m.accel);
    Vector<short> out;
    HoldRun run;
    uint64_t previousState = 0;
    short dt = 20;
    const auto cycle = [&]() {
        m.runCycle(dt, out);
        run.digests.push_back(attitudeDigest(m, out));
        const uint64_t state = stateDigest(m);
        run.restingCycles += state == previousState;
        previousState = state;
    };
    pickReadings(r, 0);
    for (int c = 0; c < 1100; c++)
        cycle();
    for (int hold = 0; hold < 16; hold++) {
        const bool still = hold < 12;
        const int kind = still ? (r.chance(30) ? 3 : 0) : r.range(1, 5);
        pickReadings(r, kind);
        const int cycles = r.range(4, 40);
        const int change = r.range(0, cycles);
        const int changeKind = r.range(0, 4);
        for (int c = 0; c < cycles; c++) {
            if (c == change) {
                static const short times[] = {20, 7, 33, 21};
                if (changeKind == 0)
                    dt = r.pick(times);
                else if (changeKind == 1 && r.chance(20))
                    randomAxes(r, m.accel);
                else if (changeKind == 2)
                    imu = FreeSixIMU();
                else if (changeKind == 3)
                    m.accel.angleX = -m.accel.angleX;  // +0 to -0 as well
                else if (still)
                    pickReadings(r, 3);
            }
            // Kind 5 moves the sticks in every cycle.
            if (kind == 5)
                pickReadings(r, r.range(1, 4));
            cycle();
        }
    }
    m.planAfresh = false;
    return run;
}

}  // namespace

TEST(AttitudeRest, SkippedStepsLeaveWhatTheFilterRunInEveryCycleLeaves)
{
    const Control controls = config.control;
    int resting = 0;
    for (uint64_t seed = 0; seed < 12; seed++) {
        const HoldRun skipping = runHolds(seed, controls, false);
        const HoldRun running = runHolds(seed, controls, true);
        ASSERT_EQ(skipping.digests.size(), running.digests.size());
        for (size_t i = 0; i < skipping.digests.size(); i++)
            ASSERT_EQ(skipping.digests[i], running.digests[i])
                << "model " << seed << " differs in cycle " << i;
        resting += skipping.restingCycles;
    }
    // The holds do come to rest, so the skipping was put to the test.
    EXPECT_GT(resting, 12 * 50);
    EXPECT_FALSE(modelEditing);
}

}  // namespace test_attituderest
