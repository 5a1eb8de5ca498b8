#pragma once
// Hostile traffic for the device layer: seeded packets of the shapes the link knows, with lying
// counts, identifications of 12..30 bytes, names without their end, paths and control bytes;
// requests of every kind to keep the ring busy; and the layer's invariants after each packet.

#include "telemetry/devicestruct.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace hostiledevice {

using Bytes = std::vector<uint8_t>;

// The link layer's invariants after any packet.
inline void expectSound(const DeviceStruct& d)
{
    ASSERT_LE(d.devices.count, MAX_DEVICES);
    for (uint16_t i = 0; i < d.devices.count; i++) {
        const Device& dev = d.devices.data[i];
        ASSERT_EQ(dev.name[12], 0) << "entry " << i;  // terminated
        ASSERT_LE(dev.state, 2u);
        ASSERT_LE(dev.presenceCount, dev.presenceLimit);
        ASSERT_TRUE(dev.id != 0 || (dev.parent != 0 && dev.port != 0));
    }
    for (const RequestSlot& s : d.requestSlots) {
        ASSERT_LE(s.length, RequestSlot::PACKET_MAX);
        ASSERT_LE(s.state, 3u);
    }
    ASSERT_LE(d.vkmBuffer.length, RequestSlot::PACKET_MAX - 3);
    ASSERT_LT(d.head, DeviceStruct::SLOTS);
}

// Names as devices send them: too long, unterminated, paths, control bytes.
inline Bytes hostileName(std::mt19937& random)
{
    static const char* const names[]
        = {"../../x", "..", ".", "a/b", "a\\b", "\x1b[2J", "Servo\x7f", "ABCDEFGHIJKLMNOP", "", "Gyro"};
    const char* n = names[random() % (sizeof names / sizeof *names)];
    Bytes b(n, n + std::strlen(n));
    if (random() % 3 == 0)
        b.push_back(0);
    while (random() % 4 == 0)
        b.push_back(uint8_t(random()));
    return b;
}

// A packet that answers one of the queued requests (or none), of a shape the link knows.
inline Bytes hostilePacket(std::mt19937& random, const DeviceStruct& d)
{
    const RequestSlot& slot = d.requestSlots[random() % DeviceStruct::SLOTS];
    const uint8_t sequence = random() % 8 ? slot.packet[0] : uint8_t(random());
    const uint32_t id = random() % 2 ? 0x00C00000u + random() % 40 : uint32_t(random());
    Bytes p;
    switch (random() % 8) {
    case 0:  // an identification of 12..30 bytes with a lying count
        p = {sequence,
             '@',
             uint8_t(random()),
             uint8_t(id),
             uint8_t(id >> 8),
             uint8_t(id >> 16),
             uint8_t(id >> 24),
             uint8_t(random()),
             uint8_t(random()),
             1,
             uint8_t(random() % 8)};
        for (uint8_t b : hostileName(random))
            p.push_back(b);
        p.resize(12 + random() % 19, uint8_t(random()));
        if (random() % 2)
            p[2] = uint8_t(p.size() - 1 - random() % 3);
        break;
    case 1:  // a VKM packet
        p = {0, 'j', uint8_t(random() % 32)};
        p.resize(3 + random() % 28, uint8_t(random()));
        break;
    case 2:  // a telemetry answer
        p = {sequence, ':', uint8_t(random() % 40)};
        p.resize(3 + random() % 28, uint8_t(random()));
        break;
    case 3:  // a read or write echo, the request's header or not
        p.assign(slot.packet, slot.packet + (slot.length > 7 ? 7 : slot.length));
        if (p.size() < 2)
            p = {sequence, 'W'};
        p.resize(2 + random() % 29, uint8_t(random()));
        p[1] = random() % 2 ? 'T' : 'W';
        break;
    default:  // anything
        p.resize(random() % 34);
        for (uint8_t& b : p)
            b = uint8_t(random());
        if (!p.empty())
            p[0] = sequence;
        break;
    }
    return p;
}

// Keeps the ring busy with requests of every kind, coded ones among them.
inline void queueSome(std::mt19937& random, DeviceStruct& d)
{
    const uint8_t payload[23] = {1, 0, 2};
    const uint32_t id = 0x00C00000u + random() % 40;
    switch (random() % 4) {
    case 0:
        d.addReadBufferCommand(payload, uint8_t(random() % 24), id, uint8_t(random() % 4));
        break;
    case 1:
        d.addWriteBufferCommand(payload, uint8_t(random() % 23), id, uint8_t(random() % 4),
                                uint8_t(random() % 4), true);
        break;
    case 2:
        d.addGeneralBufferCommand(uint8_t('a' + random() % 8), payload, 3, random() % 2 ? id : 0, 2,
                                  random() % 2 ? random() + 1 : 0);
        break;
    default:
        d.updateDevices(int16_t(1 + random() % 200));
        break;
    }
}

}  // namespace hostiledevice
