#pragma once

// A control source that a Lua application drives.

#include <cstdint>

#include "model/model_record.h"

class LuaControl {
public:
    uint32_t appId = 0;
    uint8_t slot = 0;
    FixedString<32> label;
    char shortName[4] = {};
    float value = 0.0f;          // run time, -1..1
    uint8_t mode = 0;            // run time: 0 linear, else exponential
    uint8_t flags = 0;           // bit 0 active
    int32_t transitionTime = 0;  // run time, ms
    float target = 0.0f;         // run time

    // Label emptied and every value zeroed.
    void clear();
};
