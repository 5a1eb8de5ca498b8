#pragma once

// The accelerometer's axes as control sources.

#include <cstdint>

struct AccelAxis {
    uint8_t filter = 1;    // "Filter", 0..10
    uint16_t rate = 100;   // "Rate", percent 0..400
    uint8_t deadZone = 0;  // "DeadZ", 0..100
    int8_t neutral = 0;    // "NeutrZ", -90..90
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

    // The value of axis 0..7 on the +-4000 scale (others 0).
    int16_t getAxis(uint8_t axis, bool proportional);
};
