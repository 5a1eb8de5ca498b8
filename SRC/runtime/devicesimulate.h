#pragma once

// The radio link as the firmware sees it: the simulated link's step, run once per tick inside the
// model access, and the globals the link writes and the screens read. The link itself belongs to
// the desktop host (it owns the serial port); the globals are atomics because the host's link
// and window may write them from their own threads.

#include <atomic>
#include <cstdint>

extern std::atomic<int8_t> txPercent1;  // link quality, percent
extern std::atomic<int8_t> txPercent2;
extern std::atomic<uint16_t> packetTimeout1;  // ms since the last packet of each link
extern std::atomic<uint16_t> packetTimeout2;
extern std::atomic<uint16_t> packetTimeout900;
extern std::atomic<int16_t> rxVoltage1;  // receiver supply, 0.01 V
extern std::atomic<int16_t> rxVoltage2;
extern std::atomic<uint8_t> rxPowerStatus;  // bit 0 receiver powered, bit 7 power switch linked
extern std::atomic<uint8_t> USB_Connected;  // a USB host is attached; the desktop never sets it

// STAND-IN (desktop host): DeviceSimulate, the serial-link object; the first one made is INSTANCE, and run
// records its call and simulates nothing
class DeviceSimulate {
public:
    static DeviceSimulate* INSTANCE;

    DeviceSimulate();
    ~DeviceSimulate();
    DeviceSimulate(const DeviceSimulate&) = delete;
    DeviceSimulate& operator=(const DeviceSimulate&) = delete;

    // One step of the link; dt is the tick's elapsed milliseconds.
    void run(short dt);
};
