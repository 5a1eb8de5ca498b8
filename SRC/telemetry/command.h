#pragma once
// A command that a device description offers: a value to write at an address of the device.
// The model binds such commands to sources as its device commands (DeviceControlCommand).

#include <cstdint>

#include "runtime/stringcpp.h"

// Flag bits, also those of the model's device commands.
enum : uint8_t {
    COMMAND_ENABLE_SWITCH = 0x01,
    COMMAND_PROPORTIONAL = 0x02,
    COMMAND_CONFIRM = 0x04,
};

struct Command {
    static constexpr int TEXT_MAX = 39;  // bytes; a longer text is left out

    uint32_t deviceId = 0;  // the link id of the described device
    uint16_t addr = 0;
    uint8_t id = 0;     // the command number
    uint8_t size = 0;   // 1..4 bytes
    uint8_t flags = 0;  // COMMAND_*
    uint8_t interval = 0;
    int32_t value = 0;
    String text;
};
