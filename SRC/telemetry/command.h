#pragma once
// A command that a device description offers: a value to write at an address
// of the device. The model binds such commands to sources as its device
// commands (DeviceControlCommand).

#include <cstdint>

#include "runtime/stringcpp.h"

// STAND-IN (device layer): Command carries only the fields the model copies;
// no device description is parsed into it yet.
struct Command {
    uint32_t deviceId = 0;
    uint16_t addr = 0;
    uint8_t id = 0;
    uint8_t size = 0;
    uint8_t flags = 0;  // bit 0 enable switch, bit 1 proportional, bit 2 confirm
    uint8_t interval = 0;
    uint32_t value = 0;
    String text;
};
