// The accelerometer's axes: the attitude filter's angles shaped per axis, the motion level and
// the shake gestures.

#include "model/model_accelerometer.h"

#include <cmath>

#include "model/control.h"
#include "model/freesiximu.h"

namespace {

constexpr float TILT_LIMIT = 90.0f;
constexpr float HEADING_LIMIT = 180.0f;
constexpr float TILT_TO_4000 = 44.444443f;     // 90 degrees give 4000
constexpr float HEADING_TO_4000 = 22.222221f;  // 180 degrees give 4000
constexpr float GRAVITY_UNITS = 2000.0f;       // accelerometer reading of 1 g
constexpr float GYRO_MOTION_UNITS = 2583.0f;
constexpr uint8_t GESTURE_QUIET_CYCLES = 20;

float clampf(float v, float limit)
{
    return v > limit ? limit : v < -limit ? -limit : v;
}

// Inputs within 0.9 x D degrees read 0; the rest is stretched back to the full range. A dead
// zone of 100 has no range left: the axis reads 0.
float applyDeadZone(float v, uint8_t deadZone)
{
    if (deadZone == 0)
        return v;
    if (deadZone >= 100)
        return 0.0f;
    const float d = static_cast<float>(deadZone);
    float m = std::fabs(v) - 0.9f * d;
    if (m < 0.0f)
        m = 0.0f;
    m /= 1.0f - d / 100.0f;
    return v < 0.0f ? -m : m;
}

float smooth(float angle, float input, uint8_t filter)
{
    const float f = static_cast<float>(filter) / 11.0f;
    return angle * f + input * (1.0f - f);
}

int16_t asSwitch(int v)
{
    return v > 2000 ? 4000 : v < -2000 ? -4000 : 0;
}

float length3(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

float AccelerometerSetting::unwrapHeading(float z, float k)
{
    const float zs = z * k;
    float dz = zs - lastZInput;
    // A jump across +-180 degrees is the short way round.
    if (std::fabs(dz) >= 260.0f * k)
        dz += zs < 0.0f ? 360.0f * k : -360.0f * k;
    if (std::fabs(dz) < 0.1f)
        dz = 0.0f;
    zAccumulator = clampf(zAccumulator + dz, HEADING_LIMIT);
    lastZInput = zs;
    return zAccumulator;
}

void AccelerometerSetting::setRollPitchYaw(float x, float y, float z)
{
    float g[3];
    imu.gravity(g);
    setRollPitchYaw(x, y, z, g, SensorReadings::read());
}

// The step with its parts inline: it runs in every cycle.
[[gnu::flatten]] void AccelerometerSetting::setRollPitchYaw(float x, float y, float z, const float* gravity,
                                                            const SensorReadings& sensors)
{
    const float r0 = static_cast<float>(axes[0].rate) / 100.0f;
    const float r1 = static_cast<float>(axes[1].rate) / 100.0f;
    const float r2 = static_cast<float>(axes[2].rate) / 100.0f;
    const float zIn = unwrapHeading(z, r2);
    const float xIn = applyDeadZone(x * r0, axes[0].deadZone);
    // The pitch offset is kept in the first axis's neutral, as the settings screen stores it.
    const float yIn = applyDeadZone(y * r1 + static_cast<float>(axes[0].neutral), axes[1].deadZone);
    const float zDz = applyDeadZone(zIn, axes[2].deadZone);
    angleX = clampf(smooth(angleX, xIn, axes[0].filter), TILT_LIMIT);
    angleY = clampf(smooth(angleY, yIn, axes[1].filter), TILT_LIMIT);
    angleZ = clampf(smooth(angleZ, zDz, axes[2].filter), HEADING_LIMIT);
    updateMotion(gravity, sensors);
}

void AccelerometerSetting::updateMotion(const float* gravity, const SensorReadings& sensors)
{
    float real[3];
    FreeSixIMU::realAccel(real, sensors.accel, gravity);
    const float ax = real[0] / GRAVITY_UNITS, ay = real[1] / GRAVITY_UNITS, az = real[2] / GRAVITY_UNITS;
    const float gx = sensors.gyro[0];
    const float gy = sensors.gyro[1];
    const float gz = sensors.gyro[2];
    motionLevel = 0.1f * (length3(gx, gy, gz) / GYRO_MOTION_UNITS + length3(ax, ay, az)) + 0.9f * motionLevel;
    const bool gyroQuiet = std::fabs(gx) <= 1999.0f && std::fabs(gy) <= 1999.0f && std::fabs(gz) <= 1999.0f;
    updateGesture(ax, ay, az, gyroQuiet);
}

// A shake is a push along the first axis while the others stay quiet: negative then positive
// ends in 2 (G/R), positive then negative in -2 (G/L). The states between wait at least two
// cycles before they take the next push.
void AccelerometerSetting::updateGesture(float ax, float ay, float az, bool gyroQuiet)
{
    const bool still = std::fabs(ay) <= 0.2f && std::fabs(az) <= 0.2f && gyroQuiet;
    int8_t next = gestureState;
    if (still && ax <= -0.1f) {
        if (gestureState == 0)
            next = 3;
        else if (gestureState == 3 && gestureCounter > 1)
            next = 1;
        else if (gestureState == -1)
            next = -4;
        else if (gestureState == -4 && gestureCounter > 1)
            next = -2;
    } else if (still && ax >= 0.1f) {
        if (gestureState == 0)
            next = -3;
        else if (gestureState == -3 && gestureCounter > 1)
            next = -1;
        else if (gestureState == 1)
            next = 4;
        else if (gestureState == 4 && gestureCounter > 1)
            next = 2;
    }
    if (next != gestureState) {
        gestureState = next;
        gestureCounter = 0;
        return;
    }
    if (gestureCounter < GESTURE_QUIET_CYCLES)
        gestureCounter++;
    if (gestureCounter >= GESTURE_QUIET_CYCLES)
        gestureState = 0;
}

int16_t AccelerometerSetting::getAxis(uint8_t axis, bool proportional)
{
    int v = 0;
    switch (axis) {
    case 0:
        v = static_cast<int>(TILT_TO_4000 * angleX);
        break;
    case 1:
        v = static_cast<int>(TILT_TO_4000 * angleY);
        break;
    case 2:
        v = static_cast<int>(HEADING_TO_4000 * angleZ);
        break;
    case 3:
        return gestureState == -2 ? 4000 : -4000;
    case 4:
        return gestureState == 2 ? 4000 : -4000;
    case 5:
        return static_cast<int>(TILT_TO_4000 * angleX) < -2000 ? 4000 : -4000;
    case 6:
        return static_cast<int>(TILT_TO_4000 * angleX) > 2000 ? 4000 : -4000;
    case 7: {
        const float m = (motionLevel - 2.0f) * 4000.0f;
        if (m < -4000.0f)
            return -4000;
        if (m > 4000.0f)
            return 4000;
        v = static_cast<int>(m);
        break;
    }
    default:
        return 0;
    }
    return static_cast<int16_t>(proportional ? v : asSwitch(v));
}
