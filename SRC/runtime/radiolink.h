#pragma once

// The radio link as the firmware sees it: the globals the link writes and the screens read, and
// the link's step, run once per tick inside the model access. The link itself belongs to the
// desktop host (it owns the serial port) and registers its step here; the globals are atomics
// because the host's link and window may write them from their own threads.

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
// Trainer packets accepted since the last reset: wired PPM frames and wireless student packets;
// the output-power screen takes and zeroes them every second.
extern std::atomic<uint16_t> PPMInputsAccepted;
extern std::atomic<uint16_t> studentInputsAccepted;
// Signal intensities the link reports: received by the transmitter and by the receiver.
extern std::atomic<int8_t> txRecvIntensity;
extern std::atomic<int8_t> rxRecvIntensity;

// The link's side of the tick, implemented by the host.
class LinkHost {
public:
    virtual ~LinkHost() = default;
    // One step of the link; dt is the tick's elapsed milliseconds.
    virtual void run(short dt) = 0;
};

// The registered link; null: no link, the tick skips its step. Set and read on the firmware
// thread.
extern LinkHost* linkHost;
