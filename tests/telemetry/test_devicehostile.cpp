// Hostile traffic on the device link: seeded random and mutated packets against a busy ring,
// every one in a heap block of its exact size (the address checker reports any read past it),
// and the check that keeps device names out of paths.

#include "devicetest.h"
#include "hostiledevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace test_devicehostile {

using namespace devicetest;
using namespace hostiledevice;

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
            d.getResponse(uint8_t('a' + random() % 8), random() % 2 ? 0 : 0x00C00000u + random() % 40, out,
                          &n, &mode);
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

}  // namespace test_devicehostile
