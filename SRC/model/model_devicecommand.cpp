// The per-cycle value of a device command: from a control, an output channel or a constant,
// or a switch event with its edge, repeat interval and confirmation.

#include "model/model_devicecommand.h"

#include <cstdio>
#include <cstdlib>

#include "model/config.h"
#include "model/model.h"

namespace {

// These numbers are what inputType holds. Any other number takes the default branches below, which
// give a value of 0 and the text "?".
enum : uint8_t { INPUT_CONTROL = 0, INPUT_CHANNEL = 1, INPUT_CONSTANT = 2 };

int16_t channelValue(uint8_t channel)
{
    // Channels count from 1, so channel 1 reads servo 0, and 0 means that no channel is chosen.
    if (channel == 0)
        return 0;
    const ModelServo* servo = config.model.getServo(channel - 1);
    return servo ? servo->getLastValue() : 0;
}

}  // namespace

// Returns true on every interval-th call. With interval 3 the count goes 0, 1, 2 and the third
// call returns true and starts again. With interval 1 each call is due, with interval 0 none is.
bool DeviceControlCommand::stepInterval()
{
    if (interval == 0) {
        intervalCount = 0;
        return false;
    }
    if (intervalCount + 1 < interval) {
        intervalCount++;
        return false;
    }
    intervalCount = 0;
    return true;
}

void DeviceControlCommand::updateCommandValue()
{
    const bool proportional = (flags & COMMAND_PROPORTIONAL) != 0;
    // A switch event can only come from a control, so another source needs the proportional flag.
    // This exit comes before stepInterval, so the interval count stands still meanwhile.
    if (!(flags & COMMAND_ENABLE_SWITCH) || (inputType != INPUT_CONTROL && !proportional)) {
        confirmRequest = false;
        current = 0;
        return;
    }
    const bool due = stepInterval();
    switch (inputType) {
    case INPUT_CHANNEL:
        confirmRequest = false;
        current = channelValue(channel);
        break;
    case INPUT_CONSTANT:
        confirmRequest = false;
        // Percent to travel units: 100 gives 4000, and even -128 gives -5120, which fits 16 bits.
        current = static_cast<int16_t>(constant * 40);
        break;
    case INPUT_CONTROL:
        if (!proportional) {
            updateSwitchEvent(due);
            return;
        }
        current = control.getValue();
        break;
    default:
        confirmRequest = false;
        current = 0;
        return;
    }
    if (due)
        sendPending = true;
}

void DeviceControlCommand::updateSwitchEvent(bool due)
{
    const bool on = control.getValue() > 0;
    // Only the change from off to on starts an event. With confirmation the value is not armed
    // here, so nothing is sent from this edge alone.
    if (on && !switchWasOn) {
        switchWasOn = true;
        if (flags & COMMAND_CONFIRM) {
            confirmRequest = true;  // the form manager asks; "yes" arms the send
            return;
        }
        current = static_cast<int16_t>(value);
        armed = true;
        sendPending = true;
        return;
    }
    if (!on)
        switchWasOn = false;
    if (armed)
        sendEvent(due, on);
}

// Written at the edge and once more after it, or every interval while the switch stays on and
// once more when it goes off.
void DeviceControlCommand::sendEvent(bool due, bool on)
{
    current = static_cast<int16_t>(value);
    if (due)
        sendPending = true;
    // Without an interval no cycle is ever due, so the one repeat after the edge is requested here
    // and the event ends.
    if (interval == 0) {
        sendPending = true;
        armed = false;
    }
    if (!on)
        armed = false;
}

int DeviceControlCommand::getCommandValue(uint8_t itemSize) const
{
    if (itemSize >= 2)
        return current;
    // A switch event sends its configured value unscaled even in one byte.
    if (inputType == INPUT_CONTROL && !(flags & COMMAND_PROPORTIONAL))
        return current;
    if (current < -5039)
        return -125;
    if (current > 5039)
        return 125;
    // The limits above match this division: 5039 / 40 is 125, and 4000 gives 100.
    return current / 40;
}

int DeviceControlCommand::getRawValue()
{
    return inputType == INPUT_CONTROL ? control.getValue() : current;
}

void DeviceControlCommand::getDescription(char* out) const
{
    switch (inputType) {
    case INPUT_CONTROL:
        std::snprintf(out, DESCRIPTION_SIZE, "%s", control.isAssigned() ? control.getLabel() : "");
        break;
    case INPUT_CHANNEL:
        std::snprintf(out, DESCRIPTION_SIZE, "Ch %2u", unsigned(channel));
        break;
    case INPUT_CONSTANT:
        std::snprintf(out, DESCRIPTION_SIZE, "X:%c%3d%%", constant < 0 ? '-' : ' ', std::abs(int(constant)));
        break;
    default:
        std::snprintf(out, DESCRIPTION_SIZE, "?");
        break;
    }
}
