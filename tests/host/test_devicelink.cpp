// The device layer over the real serial link: a scripted device on a pseudo-terminal answers what
// the link sends, step by step (its answers are there for the link's next read), and hostile byte
// streams go through the link's receive machine.

#include "debuglines.h"
#include "devicesimulate.h"
#include "hostiledevice.h"
#include "lcdhost.h"
#include "ptydevice.h"
#include "serialparameters.h"
#include "settingshome.h"

#include "telemetry/devicestruct.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

namespace test_devicelink {

namespace {

constexpr uint32_t FAKE = 0x00D10001;
constexpr uint32_t CHILD = 0x00D10002;

class DeviceOnTheLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::driver();
        deviceSettings.reset(true);
        ASSERT_TRUE(peer.ok());
        device.self.id = FAKE;
        device.self.name = "Fake hub";
        device.self.ports = 2;
        device.self.features = 4;
        FakeIdentity child;
        child.id = CHILD;
        child.name = "Child";
        child.padded = false;
        device.children[1] = child;
        link = std::make_unique<DeviceSimulate>();
        link->getParameters()->setPortName(QString::fromStdString(peer.path()));
    }
    void TearDown() override
    {
        link.reset();
        deviceSettings.reset(true);
    }

    // Steps of the link, each answered before the next.
    void step(int n = 1)
    {
        for (int i = 0; i < n; i++) {
            link->run(20);
            const long sent = device.pump();
            ASSERT_GE(sent, 0) << "the line does not parse";
            ASSERT_TRUE(device.settle(size_t(sent)));
        }
    }
    // Steps until done() holds (asked once after each step), at most `limit` steps.
    bool stepUntil(const std::function<bool()>& done, int limit = 1000)
    {
        for (int i = 0; i < limit; i++) {
            if (done())
                return true;
            step();
        }
        return done();
    }
    uint32_t state(uint32_t id) { return deviceSettings.getDeviceState(id); }

    SettingsHome home;
    PtyPeer peer;
    PtyDevice device{peer};
    std::unique_ptr<DeviceSimulate> link;
};

}  // namespace

TEST_F(DeviceOnTheLine, TheScanFindsTheDeviceItsPollMakesItActiveAndItsChildTakesAPlaceholder)
{
    ASSERT_TRUE(stepUntil([this] { return state(CHILD) == 1; }));
    ASSERT_EQ(deviceSettings.devices.count, 3);
    const Device& hub = deviceSettings.devices.data[0];
    EXPECT_EQ(hub.id, FAKE);
    EXPECT_STREQ(hub.name, "Fake hub");
    EXPECT_EQ(hub.state, 1u);
    EXPECT_EQ(hub.features, 4);
    const Device& child = deviceSettings.devices.data[1];
    EXPECT_EQ(child.id, CHILD);
    EXPECT_STREQ(child.name, "Child");  // its short record
    EXPECT_EQ(child.parent, FAKE);
    EXPECT_EQ(child.port, 1);
    EXPECT_EQ(deviceSettings.devices.data[2].port, 2);  // nobody there
    EXPECT_EQ(deviceSettings.devices.data[2].state, 0u);
    // No scan once a device on the line is active (the one still queued may finish).
    const size_t before = device.requests().size();
    step(100);
    int scans = 0;
    for (size_t i = before; i < device.requests().size(); i++)
        scans += device.requests()[i].packet[1] == '@';
    EXPECT_LE(scans, 2);
}

TEST_F(DeviceOnTheLine, ReadsAndWritesReachTheDevicesMemoryAndTheirAnswersTheRequester)
{
    ASSERT_TRUE(stepUntil([this] { return state(FAKE) == 1; }));
    device.memory[0x10] = 0x34;
    device.memory[0x11] = 0x12;
    const uint8_t read[3] = {0x10, 0x00, 2};
    const uint8_t write[5] = {0x20, 0x00, 2, 0xCD, 0xAB};
    struct Case {
        const char* name;
        bool isWrite;
        uint8_t mode;  // of the write
        bool wrongEcho;
        uint8_t answerMode;
        bool answered;
        std::vector<uint8_t> value;
    };
    const Case cases[] = {
        {"a read", false, 0, false, 0, true, {0x10, 0x00, 2, 0x34, 0x12}},
        {"a read the device refuses", false, 0, false, 3, true, {0x10, 0x00, 2, 0x34, 0x12}},
        {"a read echoed for another device", false, 0, true, 0, false, {}},
        {"a write with an answer", true, 2, false, 0, true, {0x20, 0x00, 2, 0xCD, 0xAB}},
        {"a write acknowledged only", true, 1, false, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.wrongEcho = c.wrongEcho;
        device.answerMode = c.answerMode;
        ASSERT_TRUE(stepUntil([] { return !deviceSettings.isPending(FAKE); }, 50));  // a presence poll
        ASSERT_TRUE(c.isWrite ? deviceSettings.addWriteBufferCommand(write + 0, 5, FAKE, 15, c.mode, false)
                              : deviceSettings.addReadBufferCommand(read, 3, FAKE, 15));
        uint8_t out[27];
        uint8_t n = 0;
        uint8_t mode = 99;
        const uint8_t type = c.isWrite ? 'T' : 'W';
        // Answered or dropped within a few steps: no request to the device is left.
        ASSERT_TRUE(stepUntil([&] { return !deviceSettings.isPending(FAKE); }, 50));
        ASSERT_EQ(deviceSettings.getResponse(type, FAKE, out, &n, &mode), c.answered);
        if (c.answered) {
            EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.value);
            EXPECT_EQ(mode, c.answerMode);
        }
    }
    EXPECT_EQ(device.memory[0x20], 0xCD);
    EXPECT_EQ(device.memory[0x21], 0xAB);
    EXPECT_EQ(state(FAKE), 1u);  // the dropped read did not lose it
}

TEST_F(DeviceOnTheLine, LateAnswersAreIgnoredAndASilentDeviceIsLost)
{
    device.lateBy = 40;  // past every retry of a scan or poll
    step(300);
    EXPECT_EQ(deviceSettings.devices.count, 0);
    device.lateBy = 1;
    ASSERT_TRUE(stepUntil([this] { return state(FAKE) == 1; }));
    device.silent = true;
    DebugLines lines;
    DebugLines::clear();
    ASSERT_TRUE(stepUntil([this] { return state(FAKE) == 2; }));
    EXPECT_EQ(lines.starting("Device disconnected: 00D10001").size(), 1);
}

TEST_F(DeviceOnTheLine, TheFileTableListsThroughTheRing)
{
    device.files = {{"a.txt", std::vector<uint8_t>(30, 'a')}, {"b.bin", std::vector<uint8_t>(1000, 'b')}};
    ASSERT_TRUE(stepUntil([this] { return state(FAKE) == 1; }));
    deviceSettings.autoPoll = false;  // as a file transfer does
    const uint8_t root[1] = {0};
    ASSERT_TRUE(deviceSettings.addGeneralBufferCommand('a', root, 1, FAKE, 35, 0));
    std::vector<std::string> listed;
    uint8_t out[27];
    uint8_t n = 0;
    for (int block = 1; block < 10; block++) {
        ASSERT_TRUE(stepUntil([&] { return deviceSettings.getResponse('d', 0, out, &n, nullptr); }, 20));
        if (n <= 1)
            break;  // the end of the list
        ASSERT_EQ(out[0], block);
        listed.push_back(std::string(reinterpret_cast<const char*>(out + 5)) + ":"
                         + std::to_string(out[1] | out[2] << 8));
        ASSERT_TRUE(deviceSettings.addGeneralBufferCommand('e', &out[0], 1, 0, 35, 0));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"a.txt:30", "b.bin:1000"}));
}

TEST(DeviceLinkStream, HostileFramesThroughTheReceiveMachineLeaveTheLayerSound)
{
    lcdhost::driver();
    SettingsHome home;
    DeviceSimulate link;
    deviceSettings.reset(true);
    for (uint32_t seed : {3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        for (int i = 0; i < 20000; i++) {
            hostiledevice::queueSome(random, deviceSettings);
            const hostiledevice::Bytes p = hostiledevice::hostilePacket(random, deviceSettings);
            // A frame of any start and kind byte around it, its length byte and checksum right
            // or not, with noise between frames.
            LinkBytes frame = peerFrame(random() % 4 ? 0x3B : uint8_t(0x3B + random() % 4),
                                        random() % 6 ? 1 : uint8_t(random() % 5), p);
            if (random() % 10 == 0)
                frame[2] = uint8_t(random());
            if (random() % 10 == 0)
                frame.back() ^= 1;
            frame.resize(frame.size() + random() % 3, uint8_t(random()));
            std::unique_ptr<uint8_t[]> exact(new uint8_t[frame.size()]);
            std::copy(frame.begin(), frame.end(), exact.get());
            link.receiveBytes(exact.get(), frame.size());
            uint8_t n = 0;
            deviceSettings.getBufferNext(&n);
            ASSERT_NO_FATAL_FAILURE(hostiledevice::expectSound(deviceSettings)) << "frame " << i;
        }
    }
    EXPECT_GT(DeviceSimulate::counters.forwarded.load(), 1000u);
    deviceSettings.reset(true);
}

}  // namespace test_devicelink
