#pragma once

// The host's serial link, as the firmware thread runs it: registered as the firmware's link
// (runtime/radiolink.h) while it exists.

#include "runtime/radiolink.h"

// STAND-IN (desktop host): DeviceSimulate, the serial-link object; the first one made is INSTANCE and the
// registered link, and run records its call and simulates nothing
class DeviceSimulate : public LinkHost {
public:
    static DeviceSimulate* INSTANCE;

    DeviceSimulate();
    ~DeviceSimulate() override;
    DeviceSimulate(const DeviceSimulate&) = delete;
    DeviceSimulate& operator=(const DeviceSimulate&) = delete;

    // One step of the link; dt is the tick's elapsed milliseconds.
    void run(short dt) override;
};
