#pragma once
// A device command of the model as a model file or a description gives it, for the tests of the
// command forms and their end-to-end runs.

#include "model/model_devicecommand.h"

#include <cstdint>

namespace commandrecord {

constexpr uint8_t SWITCHED = COMMAND_ENABLE_SWITCH;
constexpr uint8_t PROPORTIONAL = COMMAND_ENABLE_SWITCH | COMMAND_PROPORTIONAL;

// Interval 5, value 1, an unassigned control that may be proportional when the command is.
inline DeviceControlCommand make(uint32_t device, uint16_t addr, uint8_t id, uint8_t flags, const char* text,
                                 uint8_t size = 1)
{
    DeviceControlCommand c;
    c.deviceId = device;
    c.addr = addr;
    c.id = id;
    c.size = size;
    c.flags = flags;
    c.interval = 5;
    c.value = 1;
    c.text = text;
    c.control = SwitchItem((flags & COMMAND_PROPORTIONAL) != 0, false);
    return c;
}

}  // namespace commandrecord
