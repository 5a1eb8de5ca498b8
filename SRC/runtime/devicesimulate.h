#pragma once

// The radio link as the firmware sees it: the simulated link's step, run once per tick inside the
// model access, and the globals the link writes and the screens read. The link itself belongs to
// the desktop host (it owns the serial port); the globals are atomics because the host's link
// and window may write them from their own threads.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

extern std::atomic<int8_t> txPercent1;  // link quality, percent
extern std::atomic<int8_t> txPercent2;
extern std::atomic<uint16_t> packetTimeout1;  // ms since the last packet of each link
extern std::atomic<uint16_t> packetTimeout2;
extern std::atomic<uint16_t> packetTimeout900;
extern std::atomic<int16_t> rxVoltage1;  // receiver supply, 0.01 V
extern std::atomic<int16_t> rxVoltage2;
extern std::atomic<uint8_t> rxPowerStatus;  // bit 0 receiver powered, bit 7 power switch linked
extern std::atomic<uint8_t> USB_Connected;  // a USB host is attached; the desktop never sets it

// STAND-IN (desktop host): DeviceSimulate, the serial-link object; the first one made is INSTANCE; run
// records its call, ages the three link timeouts and hands on what the test feed queued; no link is simulated
class DeviceSimulate {
public:
    static DeviceSimulate* INSTANCE;

    DeviceSimulate();
    ~DeviceSimulate();
    DeviceSimulate(const DeviceSimulate&) = delete;
    DeviceSimulate& operator=(const DeviceSimulate&) = delete;

    // One step of the link, inside the model access; dt is the tick's elapsed milliseconds. The
    // link timeouts age by dt (saturating), then the queued feed goes where the serial link's
    // answers will go: packets to packetSink, receiver reports to receiverSink.
    void run(short dt);

    // The test feed, any thread, also before the link exists (the queue belongs to the class, so
    // the window's thread never touches the firmware thread's link object): a telemetry packet
    // (kind byte first, 1..255 bytes) or a report of receiver 1's id. False when the packet is
    // empty or too long, or the queue is full.
    static bool feedPacket(const uint8_t* packet, unsigned length);
    static bool feedReceiver(uint32_t id);
    static size_t pendingFeed();
    static void clearFeed();

    // Set by the firmware's top: the model's packet parser and receiver id.
    static void (*packetSink)(const uint8_t* packet, uint8_t length);
    static void (*receiverSink)(uint32_t id);

    static constexpr size_t FEED_CAPACITY = 256;

private:
    struct FeedItem {
        uint32_t receiver = 0;  // a receiver report when length is 0
        uint8_t length = 0;
        uint8_t bytes[255] = {};
    };
    static bool push(const FeedItem& item);

    static std::mutex feedLock;
    static std::deque<FeedItem> feed;
};
