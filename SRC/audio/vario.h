#pragma once
// The model's vario: turns a climb-rate source into a tone value.

#include <cstdint>

#include "model/model_switches.h"

// One of the three settings sets; the five numbers are written with the set's
// own decimals.
struct VarioSettings {
    uint8_t enabled = 0;      // "En"
    uint32_t sensorId = 0;    // "Sensor-ID"; 0 = none
    uint8_t sensorParam = 0;  // "Sensor-Par"
    int32_t deadZonePos = 0;  // "DeadZPos"
    int32_t deadZoneNeg = 0;  // "DeadZNeg", 0 or negative
    int32_t minimum = -10;    // "Min"
    int32_t centre = 0;       // "Center"
    int32_t maximum = 10;     // "Max"
    uint8_t decimals = 0;     // "Decimals"
};

// STAND-IN (sound subsystem): Vario holds its settings with their defaults;
// no tone value is computed yet.
class Vario {
public:
    int32_t mode = 0;  // 0 off, 1 received letters, 2 sensor, 3 Lua
    SwitchItem settingsSwitch{true, false};
    VarioSettings settings[3];
    int16_t toneValue = 0;  // 16383 marks silence
    uint8_t luaFlag = 0;

    Vario() { reset(); }

    void reset()
    {
        mode = 0;
        for (VarioSettings& s : settings)
            s = VarioSettings();
        toneValue = 0;
        luaFlag = 0;
        settingsSwitch.reset();
        settingsSwitch.setProportionalWhenAllowed();
    }

    // Settings set 0..2; a bad index gives the first.
    VarioSettings* getSettings(uint8_t index) { return &settings[index < 3 ? index : 0]; }
};
