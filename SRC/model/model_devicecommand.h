#pragma once

// A command the model sends to a device on the radio link.

#include <cstdint>

#include "model/model_record.h"
#include "model/model_switches.h"

enum : uint8_t {
    COMMAND_ENABLE_SWITCH = 0x01,
    COMMAND_PROPORTIONAL = 0x02,
    COMMAND_CONFIRM = 0x04,
};

// One device command of the model.
class DeviceControlCommand {
public:
    uint32_t deviceId = 0;
    uint16_t addr = 0;
    uint8_t id = 0;
    uint8_t size = 0;
    uint8_t flags = 0;     // COMMAND_*
    uint8_t interval = 0;  // firmware cycles
    int32_t value = 0;
    FixedString<41> text;   // 40 bytes and the terminator
    uint8_t inputType = 0;  // "InputType": 0 control, 1 channel, 2 constant
    SwitchItem control;     // "Control"
    int8_t constant = 0;    // "Const", percent
    uint8_t channel = 0;    // "Ch", 1-based
    // Run time.
    int16_t current = 0;
    uint8_t intervalCount = 0;
    bool confirmRequest = false;
    bool armed = false;
    bool sendPending = false;
    bool switchWasOn = true;  // a switch that is already on does not fire at once

    // Ordered by device id, then address.
    bool operator<(const DeviceControlCommand& o) const
    {
        return deviceId != o.deviceId ? deviceId < o.deviceId : addr < o.addr;
    }
};
