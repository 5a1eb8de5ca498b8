#pragma once

// A control source that a Lua application drives.

#include <cstdint>

#include "model/model_record.h"

// Set while an application drives the control.
constexpr uint8_t LUACTRL_ACTIVE = 0x01;

class LuaControl {
public:
    uint32_t appId = 0;
    uint8_t slot = 0;
    FixedString<32> label;
    char shortName[4] = {};
    float value = 0.0f;          // run time, -1..1
    uint8_t mode = 0;            // run time: 0 linear, else exponential
    uint8_t flags = 0;           // LUACTRL_ACTIVE
    int32_t transitionTime = 0;  // run time, ms
    float target = 0.0f;         // run time

    // Label emptied and every value zeroed.
    void clear();

    // Sets the value to reach in timeMs (0: at once); mode 0 linear, otherwise exponential.
    void setValue(float newTarget, int timeMs, uint8_t newMode);
    // One transition step while an application drives the control: linear at full range
    // (-1..1) per transition time without overshoot, or exponential by dt / (time + dt).
    void update(int dt);
};
