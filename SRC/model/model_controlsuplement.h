#pragma once

// The model's settings of one transmitter control: switch points, required position.

#include <cstdint>

enum : uint8_t {
    CONTROLSUP_REQ_POS = 0x07,   // "Req-Pos"
    CONTROLSUP_BUTT_MEM = 0x08,  // "Butt-Mem"
};

class ControlSuplement {
public:
    int16_t controlId = 0;  // control id
    int32_t conType = 0;    // "Con-Type"
    uint8_t flags = 0;      // CONTROLSUP_*
    int16_t swOn = 3000;    // "Sw-On"
    int16_t swOff = -3000;  // "Sw-Off"
};
