#pragma once

// The attitude filter at rest. Its step depends only on the filter's state, the accelerometer's
// settings and run-time values, the six sensor readings and the cycle time; so once a step left
// all of them as they were, the next one with the same readings and cycle time would too, and is
// skipped. Sticks left alone (the emulated sensor follows them) cost a comparison instead of the
// filter; while they move, the readings alone are compared. Firmware thread only, like the filter.

#include <cstdint>

class AccelerometerSetting;

class AttitudeRest {
public:
    // One step of dt ms through `step`, unless it would change nothing. With `afresh` it always
    // runs.
    void run(AccelerometerSetting& accel, short dt, bool afresh, void (*step)(AccelerometerSetting&, short));

private:
    // The readings and the cycle time of a step.
    struct Inputs {
        int16_t words[7];  // accelerometer, gyro, cycle time
        bool operator==(const Inputs& other) const;
    };
    // The filter's state and the accelerometer's settings and run-time values.
    struct State {
        int32_t words[37];
        bool operator==(const State& other) const;
    };
    static void read(short dt, Inputs* in);
    static void capture(const AccelerometerSetting& accel, State* s);

    Inputs inputs = {};  // of the last step
    bool known = false;  // the last step, with `inputs`, left `last` as it was
    State last = {};
};
