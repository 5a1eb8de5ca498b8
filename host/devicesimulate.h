#pragma once

// The host's serial link, as the firmware thread runs it: registered as the firmware's link
// (runtime/radiolink.h) while it exists.

#include "runtime/radiolink.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

// STAND-IN (desktop host): DeviceSimulate, the serial-link object; the first one made is INSTANCE and the
// registered link; run records its call, ages the three link timeouts and hands on what the test feed
// queued; no link is simulated
class DeviceSimulate : public LinkHost {
public:
    static DeviceSimulate* INSTANCE;

    DeviceSimulate();
    ~DeviceSimulate() override;
    DeviceSimulate(const DeviceSimulate&) = delete;
    DeviceSimulate& operator=(const DeviceSimulate&) = delete;

    // One step of the link, inside the model access; dt is the tick's elapsed milliseconds. The
    // link timeouts age by dt (saturating), then the queued feed goes where the serial link's
    // answers will go: packets to the current model's parser, receiver reports to receiver 1's id.
    void run(short dt) override;

    // The test feed, any thread, also before the link exists (the queue belongs to the class, so
    // the window's thread never touches the firmware thread's link object): a telemetry packet
    // (kind byte first, 1..255 bytes) or a report of receiver 1's id. False when the packet is
    // empty or too long, or the queue is full.
    static bool feedPacket(const uint8_t* packet, unsigned length);
    static bool feedReceiver(uint32_t id);
    static size_t pendingFeed();
    static void clearFeed();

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
