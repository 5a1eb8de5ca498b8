#pragma once

// The attitude filter at rest. Its step depends only on the filter's state, the accelerometer's
// settings and run-time values, the six sensor readings and the cycle time; so once a step left
// all of them as they were, the next one with the same readings and cycle time would too, and is
// skipped. Sticks left alone (the emulated sensor follows them) cost a comparison instead of the
// filter; while they move, the readings alone are compared. Firmware thread only, like the filter.

#include <cstdint>
#include <cstring>

#include "model/control.h"

class AccelerometerSetting;

class AttitudeRest {
public:
    using Step = void (*)(AccelerometerSetting&, short);
    // One step of dt ms through `step`, unless it would change nothing. With `afresh` it always
    // runs. Inline: while the readings move, it costs their compare and the step.
    void run(AccelerometerSetting& accel, short dt, bool afresh, Step step)
    {
        Inputs now;
        read(dt, &now);
        const bool held = now == inputs;
        inputs = now;
        // Moving readings: the state is not worth a look.
        if (afresh || !held) {
            known = false;
            step(accel, dt);
            return;
        }
        runHeld(accel, dt, step);
    }

private:
    // The readings and the cycle time of a step.
    struct Inputs {
        int16_t words[7];  // accelerometer, gyro, cycle time
        bool operator==(const Inputs& other) const
        {
            return std::memcmp(words, other.words, sizeof words) == 0;
        }
    };
    // The filter's state and the accelerometer's settings and run-time values.
    struct State {
        int32_t words[37];
        bool operator==(const State& other) const;
    };
    static void read(short dt, Inputs* in)
    {
        // The raw readings: two gyro readings within its dead band read alike, but they are
        // rarely held apart for long.
        std::memcpy(in->words, accelInputs, sizeof accelInputs);
        std::memcpy(in->words + 3, gyroInputs, sizeof gyroInputs);
        in->words[6] = dt;
    }
    static void capture(const AccelerometerSetting& accel, State* s);
    // The step with the readings held: skipped while the state rests.
    void runHeld(AccelerometerSetting& accel, short dt, Step step);

    Inputs inputs = {};  // of the last step
    bool known = false;  // the last step, with `inputs`, left `last` as it was
    State last = {};
};
