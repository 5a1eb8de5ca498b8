#pragma once

// A command the model sends to a device on the radio link.

#include <cstdint>

#include "model/model_record.h"
#include "model/model_switches.h"
#include "telemetry/command.h"  // the flag bits it shares with the description's commands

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

    // The per-cycle step: the value from its source, and the send flag on a due cycle (every
    // `interval` cycles for a continuous value; at a switch edge and after it for an event).
    void updateCommandValue();
    // The value to write for an item of `size` bytes: 1 byte (or 0) carries percent of full
    // travel (-125..125) except for a switch event, wider items the value itself.
    int getCommandValue(uint8_t size) const;
    // A switch event must be acknowledged by the device; a continuous value need not.
    bool isNeededResponse() const { return !(flags & COMMAND_PROPORTIONAL); }
    // The value the overview shows: a control's live position (-4000..4000), else `current`.
    int getRawValue();
    // A short text of the source into `out` (DESCRIPTION_SIZE bytes): the control's label, "Ch  n"
    // for a channel, "X:-nnn%" for a constant, "?" for anything else.
    static constexpr int DESCRIPTION_SIZE = 16;
    void getDescription(char* out) const;

    // Ordered by device id, then address.
    bool operator<(const DeviceControlCommand& o) const
    {
        return deviceId != o.deviceId ? deviceId < o.deviceId : addr < o.addr;
    }

private:
    bool stepInterval();
    void updateSwitchEvent(bool due);
    void sendEvent(bool due, bool on);
};
