#pragma once

// The periodic checks at the start of every tick: new or unknown receivers, weak antennas after
// binding, the receiver power switch (Rellix), the external microphone, device commands that
// want the pilot's confirmation, and the screenshot switch. A check may open a dialog modally;
// while any dialog is open powerFormDisabled is set and the checks do nothing, so they never
// stack. FirmwareServices owns the one object and runs the checks first in every tick.

#include <cstdint>

class Model;

class PeriodicChecks {
public:
    // In this order, in every tick.
    void checkReceiverBind(Model* model, short dt);
    void checkScreenshot();
    void checkDeviceCommand(Model* model);

    // The receiver power switch (Rellix) check's counters, in ticks: until its position message
    // may show again, towards the next rediscovery, and rediscoveries since the last "inactive"
    // message.
    int16_t notifyRXTimeout = 0;
    int16_t powerRXTimeout = 0;
    uint8_t warningPowerRxTimeout = 0;
    uint8_t screenshotLatch = 0;  // the screenshot switch was handled while it stays on

private:
    // The receiver-bind check's decisions that open forms. A receiver the model does not know:
    // true when one was heard (the rest of the check then waits).
    bool checkNewReceiver(Model* model);
    void checkPowerSwitch(Model* model);
    // The question whether to switch the receiver behind the Rellix on or off.
    void offerReceiverPower(bool on, bool forced);
    void openWaitingPowerForm();
};
