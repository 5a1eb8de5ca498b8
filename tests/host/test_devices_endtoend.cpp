// The device link end to end through orva-hostdriver on emulated time, over a seeded model.
//
// The simulated receivers: a model bound to the three receivers the host plays has them polled
// and identified, with the placeholders of their extension ports, in the driver's "devices" list.
//
// A device on the line: with --serial on a pseudo-terminal the test is a scripted device (a hub
// with a child on its first port). The scan goes out until the hub identifies itself, then
// presence polls every 4 s and telemetry polls; the child takes its port's placeholder; the
// model's proportional command with a constant source writes at its interval; once the device
// falls silent it is lost ("Device disconnected: "), and a queued request still goes out.
//
// Reviewers rerun them by hand (SEED as writeTestModel makes it with the receivers or the
// command below, with a Config.jsn as DriverRun's; PTY a pseudo-terminal whose other side
// answers as a device):
//   orva-hostdriver --emulated --seed SEED --boot 1000 --keep kept --script "wait 12000; devices list.txt"
//   orva-hostdriver --emulated --seed SEED --boot 1000 --serial PTY --keep kept --script
//     "wait 20000; devices before.txt; wait 14000; devices after.txt; request 07570740..; wait 1000"

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "lineruns.h"
#include "model/model.h"
#include "ptydevice.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace test_devices_endtoend {

namespace {

constexpr uint32_t HUB = 0x00E10001;
constexpr uint32_t CHILD = 0x00E10002;
constexpr uint32_t SILENT_FROM = 1200;  // the device falls silent at this write (tick) of the program
constexpr uint8_t INTERVAL = 10;        // the command's, in cycles

// One entry of the driver's "devices" list.
struct Listed {
    uint32_t id = 0;
    unsigned state = 0, hw = 0, ports = 0, port = 0;
    uint32_t parent = 0;
    std::string name;
};

std::vector<Listed> readList(const QString& path)
{
    std::vector<Listed> out;
    const QList<QByteArray> lines = readFileBytes(path).split('\n');
    for (const QByteArray& line : lines) {
        Listed e;
        unsigned protocol = 0, verH = 0, verL = 0, features = 0;
        char name[64] = {};
        if (std::sscanf(line.constData(),
                        "%x state %u hw %x protocol %u ext %u parent %x port %u ver %u.%u features %u name "
                        "\"%63[^\"]",
                        &e.id, &e.state, &e.hw, &protocol, &e.ports, &e.parent, &e.port, &verH, &verL,
                        &features, name)
            >= 10) {
            e.name = name;
            out.push_back(e);
        }
    }
    return out;
}

const Listed* find(const std::vector<Listed>& list, uint32_t id)
{
    for (const Listed& e : list)
        if (e.id == id)
            return &e;
    return nullptr;
}

uint32_t idOf(const LinkBytes& p)
{
    return p.size() >= 7 ? uint32_t(p[3]) | uint32_t(p[4]) << 8 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 24
                         : 0;
}

}  // namespace

TEST(DevicesEndToEnd, TheSimulatedReceiversAreIdentifiedWithTheirPortPlaceholders)
{
    QTemporaryDir dir;
    const QString seed = dir.filePath("seed");
    ASSERT_TRUE(writeTestModel(seed, [](Model& m) {
        m.receiverId1 = 0x11111111;
        m.modelFlags |= MODEL_HF_DOUBLE;
        m.receiverId2 = 0xFF00FF00;
        m.radioFlags |= RADIO_RX900;
        m.rxId900 = 0x99009900;
    }));
    ASSERT_TRUE(driverrun::writeSeedConfig(seed, "en"));
    ChildProcess driver;
    ASSERT_TRUE(driver.start(
        testpaths::hostDriver(),
        childArguments({"--emulated", "--seed", seed, "--boot", "1000", "--png", dir.filePath("frame.png"),
                        "--script", "wait 12000; devices " + dir.filePath("list.txt")}),
        {"QT_QPA_PLATFORM=offscreen"}));
    driver.waitForFinished(-1);
    ASSERT_EQ(driver.exitCode(), 0) << driver.tail();

    const std::vector<Listed> list = readList(dir.filePath("list.txt"));
    struct Receiver {
        uint32_t id;
        const char* name;
        unsigned hw, ports;
    };
    const Receiver receivers[] = {{0x11111111, "K5 ZT", 0x06A1, 6},
                                  {0xFF00FF00, "NOLK ZT", 0x0675, 4},
                                  {0x99009900, "QOV3", 0x06A1, 6}};
    ASSERT_EQ(list.size(), 16u) << driver.tail();  // three receivers and ports up to the list's room
    std::map<uint32_t, unsigned> placeholders;
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(receivers[i].name);
        EXPECT_EQ(list[i].id, receivers[i].id);  // in the order the model registered them
        EXPECT_EQ(list[i].state, 1u);            // its presence poll was answered
        EXPECT_EQ(list[i].name, receivers[i].name);
        EXPECT_EQ(list[i].hw, receivers[i].hw);
        EXPECT_EQ(list[i].ports, receivers[i].ports);
    }
    for (size_t i = 3; i < list.size(); i++) {
        EXPECT_EQ(list[i].id, 0u);
        EXPECT_EQ(list[i].state, 0u);
        const Listed* parent = find(list, list[i].parent);
        ASSERT_NE(parent, nullptr);
        EXPECT_GE(list[i].port, 1u);
        EXPECT_LE(list[i].port, parent->ports);
        placeholders[list[i].parent]++;
    }
    EXPECT_EQ(placeholders[0x11111111], 6u);  // polled first, so all of its ports
    EXPECT_EQ(placeholders.size(), 3u);
}

TEST(DevicesEndToEnd, ADeviceOnTheLineIsFoundPolledWrittenToAndLost)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    PtyDevice device(peer);
    device.self.id = HUB;
    device.self.name = "Fake hub";
    device.self.ports = 2;
    FakeIdentity child;
    child.id = CHILD;
    child.name = "Child";
    device.children[1] = child;

    QTemporaryDir dir;
    const QString seed = dir.filePath("seed");
    ASSERT_TRUE(writeTestModel(seed, [](Model& m) {
        DeviceControlCommand c;
        c.deviceId = HUB;
        c.addr = 0x40;
        c.size = 1;
        c.id = 1;
        c.flags = COMMAND_ENABLE_SWITCH | COMMAND_PROPORTIONAL;
        c.inputType = 2;  // a constant
        c.constant = 50;
        c.interval = INTERVAL;
        m.addDeviceCommand(c);
    }));
    ASSERT_TRUE(driverrun::writeSeedConfig(seed, "en"));
    const QString request = "request 07 57 07 01 00 E1 00 40 00 01";
    // The device answers while the driver runs, and falls silent at its set write.
    const lineruns::Result run
        = lineruns::run(peer, device, dir.filePath("progress"),
                        {"--emulated", "--seed", seed, "--boot", "1000", "--png", dir.filePath("frame.png"),
                         "--keep", dir.filePath("kept"), "--script",
                         "wait 20000; devices " + dir.filePath("before.txt") + "; wait 14000; devices "
                             + dir.filePath("after.txt") + "; " + request + "; wait 1000"},
                        [&] { device.silent = device.writes() >= SILENT_FROM; });
    ASSERT_TRUE(run.error.empty()) << run.error;

    // Before the silence: the hub active, its child in its first port's entry, the second port
    // still a placeholder.
    const std::vector<Listed> before = readList(dir.filePath("before.txt"));
    ASSERT_EQ(before.size(), 3u) << run.output;
    EXPECT_EQ(before[0].id, HUB);
    EXPECT_EQ(before[0].name, "Fake hub");
    EXPECT_EQ(before[0].state, 1u);
    EXPECT_EQ(before[1].id, CHILD);
    EXPECT_EQ(before[1].name, "Child");
    EXPECT_EQ(before[1].state, 1u);
    EXPECT_EQ(before[1].parent, HUB);
    EXPECT_EQ(before[1].port, 1u);
    EXPECT_EQ(before[2].id, 0u);
    EXPECT_EQ(before[2].state, 0u);
    EXPECT_EQ(before[2].port, 2u);
    // After it: lost, and said so.
    const std::vector<Listed> after = readList(dir.filePath("after.txt"));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].state, 2u);
    EXPECT_NE(run.output.find("Device disconnected: 00E10001"), std::string::npos);

    // The line, write by write.
    uint32_t firstPoll = 0;  // the write of the first presence poll to the hub
    std::vector<uint32_t> polls, writes, scans, telemetry;
    std::map<uint8_t, bool> pollSeen;
    for (const PtyDevice::Request& r : device.requests()) {
        const LinkBytes& p = r.packet;
        if (r.write >= SILENT_FROM)
            continue;
        if (p[1] == 'P' && p.size() == 8 && idOf(p) == HUB && p[7] == 0 && !pollSeen[p[0]]) {
            pollSeen[p[0]] = true;
            polls.push_back(r.write);
            firstPoll = firstPoll ? firstPoll : r.write;
        } else if (p[1] == '@') {
            scans.push_back(r.write);
        } else if (p[1] == ':') {
            telemetry.push_back(r.write);
        } else if (p[1] == 'T' && idOf(p) == HUB) {
            EXPECT_EQ(LinkBytes(p.begin() + 7, p.end()), LinkBytes({0, 0x40, 0x00, 1, 50}));  // mode 0, 50 %
            writes.push_back(r.write);
        }
    }
    ASSERT_FALSE(scans.empty());
    ASSERT_NE(firstPoll, 0u);
    EXPECT_LT(scans.front(), firstPoll);  // scanning until the hub identified itself
    size_t scansAfter = 0;
    for (uint32_t w : scans)
        scansAfter += w > firstPoll;
    EXPECT_LE(scansAfter, 2u);  // once it is active only a scan still queued may go
    ASSERT_GE(polls.size(), 4u);
    for (size_t i = 1; i < polls.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_GE(polls[i] - polls[i - 1], 195u);  // every 4 s: 200 ticks of 20 ms
        EXPECT_LE(polls[i] - polls[i - 1], 215u);
    }
    EXPECT_GE(telemetry.size(), size_t(SILENT_FROM / 4));
    ASSERT_GE(writes.size(), 50u);
    for (size_t i = 1; i < writes.size(); i++) {
        EXPECT_GE(writes[i] - writes[i - 1], INTERVAL - 3u);
        EXPECT_LE(writes[i] - writes[i - 1], INTERVAL + 3u);
    }
    const double mean = double(writes.back() - writes.front()) / double(writes.size() - 1);
    EXPECT_NEAR(mean, INTERVAL, 0.5);

    // After the silence the queued read still went out.
    bool queued = false;
    for (const PtyDevice::Request& r : device.requests())
        queued |= r.write > SILENT_FROM
            && r.packet == LinkBytes({7, 'W', 7, 0x01, 0x00, 0xE1, 0x00, 0x40, 0x00, 1});
    EXPECT_TRUE(queued);
    // The device took the command's value into its memory.
    EXPECT_EQ(device.memory[0x40], 50);
}

}  // namespace test_devices_endtoend
