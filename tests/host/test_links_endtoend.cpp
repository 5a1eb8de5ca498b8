// The emulator with all its outside links at once, through the headless driver on emulated time:
// the serial line on a pseudo-terminal, the flight-simulator link over loopback with the test as
// the simulator, and a virtual joystick. The sticks move the simulator's floats, the joystick's
// axes move the channels on the line, and the link monitor shows both.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "ptypeer.h"
#include "testpaths.h"

#include "childargs.h"
#include "model/model.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace test_links_endtoend {

namespace {

constexpr int CENTRE = 12000;

// The channel values of a channel frame (count byte at 5, little-endian pairs after it).
std::vector<int> channels(const LinkBytes& frame)
{
    std::vector<int> values;
    if (frame.size() < 6)
        return values;
    const size_t count = frame[5] / 2u;
    for (size_t i = 0; i < count && 7 + 2 * i < frame.size(); i++)
        values.push_back(frame[6 + 2 * i] | frame[7 + 2 * i] << 8);
    return values;
}

// The eight floats of a "DATA0" packet of data set `set`; empty for any other datagram.
std::vector<float> floatsOf(const QByteArray& d, int32_t set)
{
    int32_t got = 0;
    if (d.size() != 41 || !d.startsWith("DATA0"))
        return {};
    std::memcpy(&got, d.constData() + 5, 4);
    if (got != set)
        return {};
    std::vector<float> values(8);
    std::memcpy(values.data(), d.constData() + 9, 32);
    return values;
}

int freePort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

}  // namespace

TEST(LinksEndToEnd, SticksMoveTheSimulatorAndTheJoystickMovesTheChannels)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    QUdpSocket simulator;
    ASSERT_TRUE(simulator.bind(QHostAddress::LocalHost, 0));
    QTemporaryDir out;
    const QString window = out.filePath("window.png");
    ChildProcess driver;
    // An aeroplane whose aileron, elevator, rudder and throttle follow the four sticks.
    const QString seed = out.filePath("seed");
    ASSERT_TRUE(writeTestModel(seed, [](Model& m) {
        for (int16_t code = 1; code <= 4; code++) {
            ModelFunction f;
            f.code = code;
            f.control = SwitchItem(true, false);
            f.control.setProportionalFunc(int8_t(code - 1), int16_t(code));
            m.addFunction(f);
        }
    }));
    const QString ports = QString("%1:%2").arg(freePort()).arg(simulator.localPort());
    // Past the start-up screen; the sticks to their ends one after the other; the joystick's
    // first two axes; the monitor; the joystick unplugged.
    driver.start(
        testpaths::hostDriver(),
        childArguments(
            {"--emulated", "--boot", "1500", "--seed", seed, "--serial", QString::fromStdString(peer.path()),
             "--xplane", ports, "--joystick", "ORVA test stick:4", "--window", window, "--png",
             out.filePath("frame.png"), "--script",
             "key 5 100; wait 500; slider chan1Slider 4096; wait 300; slider chan2Slider -4096; wait 300; "
             "slider chan3Slider 4096; wait 300; slider chan4Slider 4096; wait 300; "
             "axis 0 -32768; axis 1 16384; wait 300; monitor; unplug; wait 300; monitor"}),
        {"QT_QPA_PLATFORM=offscreen"});
    LinkBytes stream;
    std::vector<QByteArray> datagrams;
    auto collect = [&] {
        const LinkBytes more = peer.drain();
        stream.insert(stream.end(), more.begin(), more.end());
        while (simulator.hasPendingDatagrams())
            datagrams.push_back(simulator.receiveDatagram().data());
    };
    while (!driver.waitForFinished(20)) {
        collect();
        ASSERT_LT(stream.size(), 10000000u);
    }
    collect();
    const QString printed = QString::fromStdString(driver.output());
    ASSERT_EQ(driver.exitCode(), 0) << driver.tail();

    // The line: 24 channels at the centre from the joystick's start, then its two moved axes
    // (the first axes in order, truncated toward zero), then two channels once it is gone.
    std::vector<LinkBytes> frames;
    ASSERT_TRUE(PtyPeer::splitFrames(stream, frames));
    const std::vector<int> centred(24, CENTRE);
    std::vector<int> moved = centred;
    moved[0] = CENTRE - 4000;
    moved[1] = CENTRE + 16384 * 4000 / 32767;
    const std::vector<int> idle(2, CENTRE);
    int phase = 0;  // 0 centred, 1 moved, 2 idle
    for (const LinkBytes& f : frames) {
        if (f[0] != 0x3E)
            continue;  // the request frame of the device layer's scan or poll
        const std::vector<int> c = channels(f);
        const std::vector<int>* expected[] = {&centred, &moved, &idle};
        if (phase < 2 && c == *expected[phase + 1])
            phase++;
        else
            ASSERT_EQ(c, *expected[phase]) << "in phase " << phase;
    }
    EXPECT_EQ(phase, 2);

    // The simulator: pairs of flight controls and throttle; each stick moved a quantity.
    std::vector<std::vector<float>> controls, throttles;
    for (const QByteArray& d : datagrams) {
        if (!floatsOf(d, 11).empty())
            controls.push_back(floatsOf(d, 11));
        else if (!floatsOf(d, 25).empty())
            throttles.push_back(floatsOf(d, 25));
        else
            ADD_FAILURE() << "unexpected datagram " << d.toHex().constData();
    }
    ASSERT_GT(controls.size(), 20u);
    EXPECT_EQ(controls.size(), throttles.size());
    const std::vector<float>& first = controls.front();
    const std::vector<float>& last = controls.back();
    EXPECT_NE(last[0], first[0]);  // elevator
    EXPECT_NE(last[1], first[1]);  // aileron
    EXPECT_NE(last[2], first[2]);  // rudder, also in its second place
    EXPECT_EQ(last[4], last[2]);
    EXPECT_NE(throttles.back()[0], throttles.front()[0]);
    for (const auto& t : throttles)
        EXPECT_TRUE(t[0] == t[1] && t[1] == t[2] && t[2] == t[3] && t[0] >= 0);

    // The monitor: the joystick with its axes, then none; the simulator link and its datagrams.
    const QStringList lines = printed.split('\n').filter(QStringLiteral("monitor: "));
    ASSERT_EQ(lines.size(), 2) << printed.toStdString();
    EXPECT_TRUE(lines[0].contains("Joystick: ORVA test stick, axes: -32768 16384 0 0"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("Joystick: none")) << lines[1].toStdString();
    EXPECT_TRUE(lines[0].contains("Simulator 127.0.0.1:" + QString::number(simulator.localPort())))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("Datagrams sent: ")) << lines[0].toStdString();
    const QImage shown(window);
    EXPECT_FALSE(shown.isNull());
    saveForReview(shown, "links-window");
}

}  // namespace test_links_endtoend
