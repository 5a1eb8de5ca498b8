// Hostile traffic on the device link: seeded random and mutated packets against a busy ring,
// every one in a heap block of its exact size (the address checker reports any read past it),
// and the check that keeps device names out of paths.

#include "devicetest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

using namespace devicetest;

namespace {

// The link layer's invariants after any packet.
void expectSound(const DeviceStruct& d)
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
Bytes hostileName(std::mt19937& random)
{
    static const char* const names[] = {"../../x", "..", ".", "a/b", "a\\b", "\x1b[2J", "Servo\x7f",
                                        "ABCDEFGHIJKLMNOP", "", "Gyro"};
    const char* n = names[random() % (sizeof names / sizeof *names)];
    Bytes b(n, n + std::strlen(n));
    if (random() % 3 == 0)
        b.push_back(0);
    while (random() % 4 == 0)
        b.push_back(uint8_t(random()));
    return b;
}

// A packet that answers one of the queued requests (or none), of a shape the link knows.
Bytes hostilePacket(std::mt19937& random, const DeviceStruct& d)
{
    const RequestSlot& slot = d.requestSlots[random() % DeviceStruct::SLOTS];
    const uint8_t sequence = random() % 8 ? slot.packet[0] : uint8_t(random());
    const uint32_t id = random() % 2 ? 0x00C00000u + random() % 40 : uint32_t(random());
    Bytes p;
    switch (random() % 8) {
    case 0:  // an identification of 12..30 bytes with a lying count
        p = identification(sequence, uint8_t(random()), id, uint16_t(random()), uint8_t(random() % 8),
                           hostileName(random));
        p.resize(12 + random() % 19, uint8_t(random()));
        if (random() % 2)
            p[2] = uint8_t(p.size() - 1 - random() % 3);
        break;
    case 1:  // a VKM packet
        p = {0, 'j', uint8_t(random() % 32)};
        p.resize(3 + random() % 28, uint8_t(random()));
        break;
    case 2:  // a telemetry answer
        p = plain(sequence, ':', Bytes(random() % 28, uint8_t(random())));
        p[2] = uint8_t(random() % 40);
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
void queueSome(std::mt19937& random, DeviceStruct& d)
{
    const uint8_t payload[23] = {1, 0, 2};
    const uint32_t id = 0x00C00000u + random() % 40;
    switch (random() % 4) {
    case 0:
        d.addReadBufferCommand(payload, uint8_t(random() % 24), id, uint8_t(random() % 4));
        break;
    case 1:
        d.addWriteBufferCommand(payload, uint8_t(random() % 23), id, uint8_t(random() % 4), uint8_t(random() % 4),
                                true);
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

}  // namespace

TEST(DeviceLinkHostile, SeededPacketsNeverReadPastTheirLengthNorBreakTheList)
{
    for (uint32_t seed : {1u, 2u, 20261215u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        DeviceStruct d;
        for (int i = 0; i < 20000; i++) {
            queueSome(random, d);
            const Bytes p = hostilePacket(random, d);
            std::unique_ptr<uint8_t[]> exact(new uint8_t[p.empty() ? 1 : p.size()]);
            if (!p.empty())
                std::memcpy(exact.get(), p.data(), p.size());
            d.receivePacket(p.empty() ? nullptr : exact.get(), uint8_t(p.size()));
            next(d);
            uint8_t out[30];
            uint8_t n = 0;
            uint8_t mode = 0;
            uint64_t code = 0;
            d.getResponse(uint8_t('a' + random() % 8), random() % 2 ? 0 : 0x00C00000u + random() % 40, out, &n,
                          &mode);
            d.getResponse(random() % 2 ? 'T' : 'W', 0x00C00000u + random() % 40, out, &n, &mode);
            d.getResponseWithCode(&code, out, &n);
            ASSERT_LE(n, 30);
            d.getVKMTelemetry(out, &n, &mode);
            ASSERT_NO_FATAL_FAILURE(expectSound(d)) << "packet " << i;
        }
        EXPECT_GT(d.devices.count, 0);
    }
}

TEST(DeviceNames, OnlyANameThatCanBeOneFileNameReachesAPath)
{
    struct Case {
        const char* name;
        bool usable;
    };
    const Case cases[] = {
        {"K5 ZT", true},
        {"NOLK ZT", true},
        {"Servo-1_2.b", true},
        {"ABCDEFGHIJKL", true},
        {"...", true},
        {"x..", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../../x", false},
        {"a/b", false},
        {"/etc", false},
        {"a\\b", false},
        {"tab\there", false},
        {"esc\x1b", false},
        {"del\x7f", false},
        {"ABCDEFGHIJKLM", false},  // longer than a device name
    };
    for (const Case& c : cases)
        EXPECT_EQ(deviceNameUsableInPath(c.name), c.usable) << '"' << c.name << '"';
    EXPECT_FALSE(deviceNameUsableInPath(nullptr));
    // A hostile name is still listed and shown as it came.
    Quiet d;
    ASSERT_TRUE(d.addBuffer(plain(1, '@').data(), 3, 2));
    receive(d, identification(1, 8, 0x00C00001, 0x0105, 0, {'.', '.', '/', '.', '.', '/', 'x'}));
    ASSERT_EQ(d.devices.count, 1);
    EXPECT_STREQ(d.devices.data[0].name, "../../x");
    EXPECT_FALSE(deviceNameUsableInPath(d.devices.data[0].name));
}
