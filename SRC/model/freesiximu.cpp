/*
 * Turns the transmitter's accelerometer and gyro inputs into two tilt angles and a heading. A
 * cycle enters through step(): SensorReadings::read() takes one snapshot, getValues() maps it to
 * the filter's axes, AHRSupdate() turns the quaternion, and the angles derived from it go to the
 * AccelerometerSetting. The quaternion and the integral terms carry over from step to step, so
 * init() has to run before the first update(); step() sees to that itself, update() does not.
 */
#include "model/freesiximu.h"

#include <cmath>

#include "model/control.h"
#include "model/model_accelerometer.h"

namespace {

constexpr float GYRO_UNITS_PER_DEG = 14.35f;  // input units per degree per second
constexpr float DEG_TO_RAD = 3.14159265358979f / 180.0f;
constexpr float RAD_TO_DEG = 57.295776f;

float invSqrt(float x)
{
    return 1.0f / std::sqrt(x);
}

}  // namespace

void FreeSixIMU::init()
{
    // step() calls this in each cycle; without the guard the attitude would restart from the
    // identity quaternion every time.
    if (initialised)
        return;
    const int32_t signs[6] = {-1, -1, -1, 1, -1, -1};
    for (int i = 0; i < 6; i++)
        axisSigns[i] = signs[i];
    twoKp = 1.0f;
    twoKi = 0.02f;
    q0 = 1.0f;
    q1 = q2 = q3 = 0.0f;
    integralFBx = integralFBy = integralFBz = 0.0f;
    initialised = true;
}

SensorReadings SensorReadings::read()
{
    SensorReadings r;
#pragma GCC unroll 3
    for (uint8_t i = 0; i < 3; i++) {
        r.accel[i] = static_cast<float>(Control::getAccelInput(i));
        r.gyro[i] = static_cast<float>(Control::getGyroInput(i));
    }
    return r;
}

void FreeSixIMU::getValues(float* v) const
{
    getValues(v, SensorReadings::read());
}

void FreeSixIMU::getValues(float* v, const SensorReadings& r) const
{
    // The sensor's axes are mounted swapped and mirrored against the filter's.
    v[1] = r.accel[1] * static_cast<float>(axisSigns[0]);
    v[0] = r.accel[0] * static_cast<float>(axisSigns[1]);
    v[2] = r.accel[2] * static_cast<float>(axisSigns[2]);
    // The gyro's first two axes cross over: input 0 feeds v[4], input 1 feeds v[3]. A reading of
    // 287 is 287 / 14.35 = 20 degrees per second, so on input 1 it gives v[3] = -20.
    v[4] = r.gyro[0] / GYRO_UNITS_PER_DEG * static_cast<float>(axisSigns[3]);
    v[3] = r.gyro[1] / GYRO_UNITS_PER_DEG * static_cast<float>(axisSigns[4]);
    v[5] = r.gyro[2] / GYRO_UNITS_PER_DEG * static_cast<float>(axisSigns[5]);
}

void FreeSixIMU::update(int dt)
{
    update(dt, SensorReadings::read());
}

// The step with its readings and filter inline: it runs in every cycle.
[[gnu::flatten]] void FreeSixIMU::update(int dt, const SensorReadings& r)
{
    float v[6];
    getValues(v, r);
    // 10 ms give 100 Hz. With dt = 0 the frequency is infinite and its reciprocal 0, so the step
    // adds no rotation.
    sampleFreq = 1.0f / static_cast<float>(dt / 1000.0);
    AHRSupdate(v[3] * DEG_TO_RAD, v[4] * DEG_TO_RAD, v[5] * DEG_TO_RAD, v[0], v[1], v[2], 0.0f, 0.0f, 0.0f);
}

// Only the axes' step stays a call: the rest is inline.
[[gnu::flatten]] void FreeSixIMU::step(AccelerometerSetting& accel, int dt)
{
    init();
    const SensorReadings r = SensorReadings::read();
    update(dt, r);
    float g[3];
    gravity(g);
    float ypr[3];
    getYawPitchRoll(ypr, g);
    // Despite the buffer's name, elements 0 and 1 are the tilts and 2 the heading, so they go in
    // unswapped.
    accel.setRollPitchYaw(ypr[0], ypr[1], ypr[2], g, r);
}

void FreeSixIMU::AHRSupdate(float gx, float gy, float gz, float ax, float ay, float az, float, float, float)
{
    // A zero component marks a reading the gravity correction cannot use.
    if (ax != 0.0f && ay != 0.0f && az != 0.0f) {
        const float norm = invSqrt(ax * ax + ay * ay + az * az);
        ax *= norm;
        ay *= norm;
        az *= norm;
        // Half the estimated gravity direction, (0, 0, 0.5) for the identity quaternion. The cross
        // product below is therefore half the error too, which the doubled gains make up for. The
        // short form of vz holds only for a unit quaternion.
        const float vx = q1 * q3 - q0 * q2;
        const float vy = q0 * q1 + q2 * q3;
        const float vz = q0 * q0 - 0.5f + q3 * q3;
        const float ex = ay * vz - az * vy;
        const float ey = az * vx - ax * vz;
        const float ez = ax * vy - ay * vx;
        if (ex != 0.0f && ey != 0.0f && ez != 0.0f) {
            if (twoKi > 0.0f) {
                integralFBx += twoKi * ex * (1.0f / sampleFreq);
                integralFBy += twoKi * ey * (1.0f / sampleFreq);
                integralFBz += twoKi * ez * (1.0f / sampleFreq);
                gx += integralFBx;
                gy += integralFBy;
                gz += integralFBz;
            } else {
                integralFBx = integralFBy = integralFBz = 0.0f;
            }
            gx += twoKp * ex;
            gy += twoKp * ey;
            gz += twoKp * ez;
        }
    }
    const float half = 0.5f * (1.0f / sampleFreq);
    gx *= half;
    gy *= half;
    gz *= half;
    // The four sums need the old components; using q0 after its own update would mix two
    // attitudes.
    const float a = q0, b = q1, c = q2, d = q3;
    q0 += -b * gx - c * gy - d * gz;
    q1 += a * gx + c * gz - d * gy;
    q2 += a * gy - b * gz + d * gx;
    q3 += a * gz + b * gy - c * gx;
    // Integration stretches the quaternion slightly, so it is brought back to unit length. An
    // all-zero quaternion, as before init(), would turn into NaN here.
    const float norm = invSqrt(q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3);
    q0 *= norm;
    q1 *= norm;
    q2 *= norm;
    q3 *= norm;
}

void FreeSixIMU::getYawPitchRollRad(float* out) const
{
    float g[3];
    gravity(g);
    yawPitchRollRad(out, g);
}

void FreeSixIMU::yawPitchRollRad(float* out, const float* g) const
{
    out[2] = std::atan2(2.0f * q1 * q2 - 2.0f * q0 * q3, 2.0f * q0 * q0 + 2.0f * q1 * q1 - 1.0f);
    // The root is never negative, so both tilts stay within 90 degrees either way: g = (0.5, 0,
    // 0.866) gives out[0] = -30 degrees.
    out[0] = -std::atan2(g[0], std::sqrt(g[1] * g[1] + g[2] * g[2]));
    out[1] = -std::atan2(g[1], std::sqrt(g[0] * g[0] + g[2] * g[2]));
}

[[gnu::flatten]] void FreeSixIMU::getYawPitchRoll(float* out) const
{
    float g[3];
    gravity(g);
    getYawPitchRoll(out, g);
}

[[gnu::flatten]] void FreeSixIMU::getYawPitchRoll(float* out, const float* g) const
{
    yawPitchRollRad(out, g);
    for (int i = 0; i < 3; i++)
        out[i] *= RAD_TO_DEG;
}

// Expects the reading before getValues() applies its signs: level and at rest, a z of -2000 gives
// -2000 + 2000 x 1 = 0.
[[gnu::flatten]] void FreeSixIMU::getRealAccel(float* out, const float* raw) const
{
    float g[3];
    gravity(g);
    realAccel(out, raw, g);
}
