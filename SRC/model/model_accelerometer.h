#pragma once

// The accelerometer's axes as control sources.

#include <cstdint>

struct SensorReadings;

struct AccelAxis {
    uint8_t filter = 1;    // "Filter", 0..10
    uint16_t rate = 100;   // "Rate", percent 0..400
    uint8_t deadZone = 0;  // "DeadZ", 0..100
    int8_t neutral = 0;    // "NeutrZ", -90..90; the first axis's is the pitch offset, the rest unused
};

class AccelerometerSetting {
public:
    AccelAxis axes[3];  // X, Y, Z
    // Run time.
    float angleX = 0.0f;
    float angleY = 0.0f;
    float angleZ = 0.0f;
    float lastZInput = 0.0f;
    float zAccumulator = 0.0f;
    uint8_t gestureCounter = 0;
    int8_t gestureState = 0;
    float motionLevel = 0.0f;

    void setDefaults() { *this = AccelerometerSetting(); }

    // One step with the attitude filter's angles in degrees, in the order the filter gives them
    // (two tilts, then the heading): heading unwrap, rates, pitch offset, dead zones and
    // smoothing; then the motion level and the shake gestures from the raw inputs.
    void setRollPitchYaw(float x, float y, float z);
    // The same with the attitude filter's gravity direction as FreeSixIMU::gravity gives it and
    // the sensors as the filter's step read them.
    void setRollPitchYaw(float x, float y, float z, const float* gravity, const SensorReadings& sensors);

    // The value of axis 0..7 on the +-4000 scale (others 0): GX, GY, GZ, G/L, G/R, GXL, GXR, GHi.
    // Read as a switch (not proportional), GX, GY, GZ and GHi give 4000, 0 or -4000.
    int16_t getAxis(uint8_t axis, bool proportional);

private:
    float unwrapHeading(float z, float k);
    void updateMotion(const float* gravity, const SensorReadings& sensors);
    void updateGesture(float ax, float ay, float az, bool gyroQuiet);
};
