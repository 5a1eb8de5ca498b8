// The host's serial link as the firmware thread registers it, and its test feed: packets and
// receiver reports queued from any thread reach the model in real form-manager ticks.

#include "devicesimulate.h"
#include "formharness.h"
#include "runtime/standinlog.h"
#include "settingshome.h"

#include <gtest/gtest.h>

#include "../model/modeltest.h"
#include "../model/telemetrytest.h"

namespace test_devicesimulate {

using namespace telemetrytest;

namespace {

constexpr uint32_t VARIO = 0x0000A821;

int32_t valueOf(Model& m, uint32_t id, uint8_t param)
{
    Telemetry* t = m.getTelemetryByIdPtr(id, param, nullptr);
    return t ? t->value : INT32_MIN;
}

}  // namespace

TEST(DeviceSimulate, FirstLinkMadeIsTheRegisteredOneUntilItGoes)
{
    ASSERT_EQ(linkHost, nullptr);
    SettingsHome home;
    {
        DeviceSimulate first;
        DeviceSimulate second;
        EXPECT_EQ(DeviceSimulate::INSTANCE.load(), &first);
        EXPECT_EQ(linkHost, &first);
        EXPECT_EQ(second.getParameters(), nullptr);  // never built
        // A step of the link is a step of the device layer: its scan and telemetry poll take
        // sequence bytes.
        const uint8_t sequence = deviceSettings.sequence;
        linkHost->run(20);
        EXPECT_EQ(uint8_t(deviceSettings.sequence - sequence), 2);
        second.run(20);  // not the link: does nothing
        EXPECT_EQ(uint8_t(deviceSettings.sequence - sequence), 2);
    }
    EXPECT_EQ(DeviceSimulate::INSTANCE.load(), nullptr);
    EXPECT_EQ(linkHost, nullptr);
    StandInLog::clear();
}

TEST(TelemetryThroughTheLink, FramesFedToTheLinkReachTheModelInRealTicks)
{
    TelemetryGuard guard;
    formharness::Harness h;
    Model& model = config.model;
    const Model saved(model);
    stopPairing(model);
    config.loggingStatus = LOGGING_ON;
    model.telemDetect.clear();
    SettingsHome home;
    DeviceSimulate link;
    DeviceSimulate::clearFeed();
    packetTimeout1 = 0;
    packetTimeout2 = 0;

    const Bytes packets[] = {description(VARIO, 0, "Vario", ""), description(VARIO, 2, "Altitude", "m"),
                             data(VARIO, {0x21, 0xE8, 0x03})};
    for (const Bytes& p : packets)
        ASSERT_TRUE(DeviceSimulate::feedPacket(p.data(), static_cast<unsigned>(p.size())));
    ASSERT_TRUE(DeviceSimulate::feedReceiver(0x1234));
    int ticks = 0;
    h.onPause = [&] {
        if (++ticks == 1) {
            // The first tick drained the feed inside the model access.
            const Bytes later = data(VARIO, {0x21, 0xD0, 0x07});
            DeviceSimulate::feedPacket(later.data(), static_cast<unsigned>(later.size()));
        }
        if (ticks == 3)
            h.stop();
    };
    h.run(new formharness::ProbeForm());
    EXPECT_EQ(DeviceSimulate::pendingFeed(), 0u);
    EXPECT_EQ(model.telemDetect.count, 2);
    EXPECT_EQ(valueOf(model, VARIO, 2), 2000);
    EXPECT_EQ(model.getTelemetryByIdPtr(VARIO, 2, nullptr)->firstValue, 1000);
    EXPECT_EQ(rxIdentifier1, 0x1234u);
    // Receiver 1 answered, so its timeout restarted; the other links only aged.
    EXPECT_LT(packetTimeout1.load(), 100);
    EXPECT_GE(packetTimeout2.load(), 40);
    rxIdentifier1 = 0;
    model.copyFrom(saved, false);
}

TEST(TelemetryThroughTheLink, TheFeedRefusesWhatItCannotHold)
{
    DeviceSimulate::clearFeed();
    const uint8_t big[256] = {2};
    EXPECT_FALSE(DeviceSimulate::feedPacket(big, 256));
    EXPECT_FALSE(DeviceSimulate::feedPacket(big, 0));
    EXPECT_FALSE(DeviceSimulate::feedPacket(nullptr, 4));
    for (size_t i = 0; i < DeviceSimulate::FEED_CAPACITY; i++)
        ASSERT_TRUE(DeviceSimulate::feedPacket(big, 255));
    EXPECT_FALSE(DeviceSimulate::feedReceiver(1));
    DeviceSimulate::clearFeed();
    // Timeouts age by dt and stop at the top.
    SettingsHome home;
    DeviceSimulate link;
    packetTimeout900 = 65500;
    link.run(100);
    EXPECT_EQ(packetTimeout900.load(), 65535);
    packetTimeout900 = 0;
    packetTimeout1 = 0;
    packetTimeout2 = 0;
}

}  // namespace test_devicesimulate
