#include "devicesimulate.h"

#include "model/config.h"
#include "runtime/standinlog.h"

#include <cstring>

DeviceSimulate* DeviceSimulate::INSTANCE = nullptr;
std::mutex DeviceSimulate::feedLock;
std::deque<DeviceSimulate::FeedItem> DeviceSimulate::feed;

namespace {

void age(std::atomic<uint16_t>& timeout, short dt)
{
    const int32_t t = int32_t(timeout.load(std::memory_order_relaxed)) + (dt > 0 ? dt : 0);
    timeout.store(static_cast<uint16_t>(t > 0xFFFF ? 0xFFFF : t), std::memory_order_relaxed);
}

}  // namespace

DeviceSimulate::DeviceSimulate()
{
    if (!INSTANCE) {
        INSTANCE = this;
        linkHost = this;
    }
}

DeviceSimulate::~DeviceSimulate()
{
    if (INSTANCE == this) {
        INSTANCE = nullptr;
        linkHost = nullptr;
    }
}

void DeviceSimulate::run(short dt)
{
    StandInLog::record("DeviceSimulate::run", dt);
    age(packetTimeout1, dt);
    age(packetTimeout2, dt);
    age(packetTimeout900, dt);
    // Taken one at a time, so the lock is never held while the firmware parses.
    for (;;) {
        FeedItem item;
        {
            std::lock_guard<std::mutex> lock(feedLock);
            if (feed.empty())
                break;
            item = feed.front();
            feed.pop_front();
        }
        // Receiver 1's link answered.
        packetTimeout1.store(0, std::memory_order_relaxed);
        if (item.length == 0)
            rxIdentifier1 = item.receiver;
        else
            config.model.parseTelemetry(item.bytes, item.length);
    }
}

bool DeviceSimulate::push(const FeedItem& item)
{
    std::lock_guard<std::mutex> lock(feedLock);
    if (feed.size() >= FEED_CAPACITY)
        return false;
    feed.push_back(item);
    return true;
}

bool DeviceSimulate::feedPacket(const uint8_t* packet, unsigned length)
{
    FeedItem item;
    if (!packet || length == 0 || length > sizeof item.bytes)
        return false;
    item.length = static_cast<uint8_t>(length);
    std::memcpy(item.bytes, packet, length);
    return push(item);
}

bool DeviceSimulate::feedReceiver(uint32_t id)
{
    FeedItem item;
    item.receiver = id;
    return push(item);
}

size_t DeviceSimulate::pendingFeed()
{
    std::lock_guard<std::mutex> lock(feedLock);
    return feed.size();
}

void DeviceSimulate::clearFeed()
{
    std::lock_guard<std::mutex> lock(feedLock);
    feed.clear();
}
