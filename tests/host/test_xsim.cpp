// The flight-simulator link over loopback: a real UDP peer reads the packets byte for byte against
// floats the test packs itself; the send interval and the link watch run on a stepped clock.

#include "devicesimulate.h"
#include "lcdhost.h"
#include "serialparameters.h"
#include "settingshome.h"
#include "xsim.h"

#include "model/config.h"
#include "platform/firmware_clock.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSettings>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace test_xsim {

namespace {

uint32_t clockNow = 1000;
uint32_t steppedNow()
{
    return clockNow;
}
void noSleep(uint32_t)
{
}
const FirmwareClock steppedClock{steppedNow, noSleep};

const QString LOOPBACK = QHostAddress(QHostAddress::LocalHost).toString();

QByteArray packed(const char* head, int32_t set, const std::vector<float>& values)
{
    QByteArray out(head, 5);
    uint8_t b[4];
    memcpy(b, &set, 4);  // the test machine is little-endian, as the simulator's format
    out.append(reinterpret_cast<const char*>(b), 4);
    for (float v : values) {
        memcpy(b, &v, 4);
        out.append(reinterpret_cast<const char*>(b), 4);
    }
    return out;
}

// A UDP socket on a free loopback port standing in for the simulator.
struct Peer {
    QUdpSocket socket;
    Peer() { EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0)); }
    int port() const { return socket.localPort(); }
    // The datagrams waiting, after waiting (bounded) until `expected` have come.
    std::vector<QByteArray> take(size_t expected = 2)
    {
        std::vector<QByteArray> got;
        for (;;) {
            while (socket.hasPendingDatagrams())
                got.push_back(socket.receiveDatagram().data());
            if (got.size() >= expected || !socket.waitForReadyRead(5000))
                return got;
        }
    }
};

// A free port for the link's receive socket: bind, note, release.
int freePort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

class XSimLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::driver();
        clockNow = 1000;
        setFirmwareClock(&steppedClock);
    }
    void TearDown() override { setFirmwareClock(nullptr); }
};

TEST_F(XSimLink, PacketsCarryTheActuatorsByteForByte)
{
    Peer peer;
    XSim sim(LOOPBACK, freePort(), peer.port(), true);
    sim.setActuators(-0.25f, 0.5f, 0.1f, -0.2f);
    clockNow += 50;
    sim.updateSim();
    const float U = -999.0f;
    const auto got = peer.take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], packed("DATA0", 11, {0.5f, -0.25f, 0.1f, U, 0.1f, U, U, U}));
    EXPECT_EQ(got[1], packed("DATA0", 25, {0, 0, 0, 0, U, U, U, U}));
    EXPECT_EQ(got[0].size(), XSim::PACKET_SIZE);

    sim.setActuators(1, -1, -0.5f, 0.75f);
    clockNow += 50;
    sim.updateSim();
    const auto next = peer.take();
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0], packed("DATA0", 11, {-1, 1, -0.5f, U, -0.5f, U, U, U}));
    EXPECT_EQ(next[1], packed("DATA0", 25, {0.75f, 0.75f, 0.75f, 0.75f, U, U, U, U}));
    EXPECT_EQ(XSim::status.sent, 4u);
}

TEST_F(XSimLink, APairGoesOutAtMostEveryFiftyMilliseconds)
{
    Peer peer;
    XSim sim(LOOPBACK, freePort(), peer.port(), true);
    struct Step {
        uint32_t advance;
        size_t datagrams;
    };
    const Step steps[] = {
        {0, 0},  {49, 0},  // 49 ms after the link was made: not yet
        {1, 2},            // 50 ms
        {20, 0}, {29, 0}, {1, 2}, {200, 2}, {0, 0},
    };
    uint32_t sent = 0;
    for (const Step& s : steps) {
        clockNow += s.advance;
        sim.updateSim();
        sent += s.datagrams;
        EXPECT_EQ(XSim::status.sent, sent) << "at " << clockNow;
        EXPECT_EQ(peer.take(s.datagrams).size(), s.datagrams) << "at " << clockNow;
    }
}

// A port past 16 bits (a hand-edited settings file) names no port: the link neither sends to nor
// binds the port it would wrap to, and both failures show.
TEST_F(XSimLink, PortsOutsideSixteenBitsAreRefusedNotWrapped)
{
    Peer peer;
    const int rx = freePort();
    XSim sim(LOOPBACK, rx + 65536, peer.port() + 65536, true);
    clockNow += 50;
    sim.updateSim();
    EXPECT_TRUE(XSim::status.bindFailed);
    EXPECT_EQ(XSim::status.sent, 0u);
    EXPECT_EQ(XSim::status.sendErrors, 2u);
    QUdpSocket probe;
    EXPECT_TRUE(probe.bind(QHostAddress::LocalHost, quint16(rx)));
}

TEST_F(XSimLink, DisabledLinkMakesNoSocketAndSendsNothing)
{
    Peer peer;
    const int rx = freePort();
    XSim sim(LOOPBACK, rx, peer.port(), false);
    for (int i = 0; i < 5; i++) {
        clockNow += 100;
        sim.updateSim();
    }
    EXPECT_EQ(XSim::status.sent, 0u);
    EXPECT_TRUE(peer.take(0).empty());
    // The receive port was never taken.
    QUdpSocket probe;
    EXPECT_TRUE(probe.bind(QHostAddress::LocalHost, quint16(rx)));
}

TEST_F(XSimLink, ReceivedDatagramsAreCheckedAndKeepTheLinkUp)
{
    Peer simulator;  // sends from loopback, the configured simulator host
    const int rx = freePort();
    XSim sim(LOOPBACK, rx, simulator.port(), true);
    sim.updateSim();
    ASSERT_FALSE(XSim::status.bindFailed);
    struct Case {
        QByteArray datagram;
        uint32_t bad;  // running count of rejected datagrams
    };
    const Case cases[] = {
        {QByteArray("DATA*") + QByteArray(72, 1), 0},  // two records
        {QByteArray("DATA*"), 0},                      // header alone: no record
        {QByteArray("DATA*") + QByteArray(70, 1), 1},  // bad length
        {QByteArray("data*") + QByteArray(36, 1), 2},  // the header is case-sensitive
        {QByteArray("DAT"), 3},
        {QByteArray(), 4},
    };
    uint32_t received = 0;
    for (const Case& c : cases) {
        simulator.socket.writeDatagram(c.datagram, QHostAddress::LocalHost, quint16(rx));
        ASSERT_TRUE(simulator.socket.waitForBytesWritten(1000) || simulator.socket.bytesToWrite() == 0);
        // The link only polls; step until it has taken the datagram (no clock advance).
        for (int i = 0; i < 1000 && XSim::status.received == received; i++)
            sim.updateSim();
        ASSERT_EQ(XSim::status.received, ++received);
        EXPECT_EQ(XSim::status.bad, c.bad) << c.datagram.toHex().constData();
        EXPECT_TRUE(sim.isLinkUp());
    }
    clockNow += 7999;
    sim.updateSim();
    EXPECT_TRUE(sim.isLinkUp());
    clockNow += 1;
    sim.updateSim();
    EXPECT_FALSE(sim.isLinkUp());
    EXPECT_FALSE(XSim::status.linkUp);
}

TEST_F(XSimLink, DatagramsFromAnotherHostAreDropped)
{
    // The simulator is configured on another local address; loopback 127.0.0.1 senders are strangers.
    const int rx = freePort();
    XSim sim("127.0.0.2", rx, 49003, true);
    sim.updateSim();
    if (XSim::status.bindFailed)
        GTEST_SKIP() << "127.0.0.2 is not a local address here";
    QUdpSocket stranger;
    stranger.writeDatagram(QByteArray("DATA*"), QHostAddress("127.0.0.2"), quint16(rx));
    for (int i = 0; i < 1000 && XSim::status.foreign == 0; i++)
        sim.updateSim();
    EXPECT_EQ(XSim::status.foreign, 1u);
    EXPECT_EQ(XSim::status.received, 0u);
    EXPECT_FALSE(sim.isLinkUp());
}

// The receive port set to the send port: the link's own packets come back to it, and must not show
// a simulator that is not there.
TEST_F(XSimLink, TheLinksOwnPacketsOnEqualPortsAreNotTheSimulators)
{
    const int port = freePort();
    XSim sim(LOOPBACK, port, port, true);
    sim.updateSim();
    ASSERT_FALSE(XSim::status.bindFailed);
    clockNow += XSim::SEND_INTERVAL_MS;
    sim.updateSim();
    ASSERT_EQ(XSim::status.sent, 2u);
    for (int i = 0; i < 1000 && XSim::status.foreign + XSim::status.received < 2; i++)
        sim.updateSim();
    EXPECT_EQ(XSim::status.foreign, 2u);
    EXPECT_EQ(XSim::status.received, 0u);
    EXPECT_FALSE(sim.isLinkUp());
    EXPECT_FALSE(XSim::status.linkUp);
}

// A peer that keeps sending (a flood of bad-length datagrams, each one logged, is slower to take
// than to send) must not hold the firmware tick: a step takes a bounded share of what waits, and
// the following steps take the rest.
TEST_F(XSimLink, AStepTakesABoundedShareOfWaitingDatagramsAndLosesNone)
{
    Peer simulator;
    const int rx = freePort();
    XSim sim(LOOPBACK, rx, simulator.port(), true);
    sim.updateSim();
    ASSERT_FALSE(XSim::status.bindFailed);
    const uint32_t waiting = 3 * XSim::MAX_DATAGRAMS_PER_STEP;
    const QByteArray datagram = QByteArray("DATA*") + QByteArray(70, 1);
    for (uint32_t i = 0; i < waiting; i++)
        ASSERT_EQ(simulator.socket.writeDatagram(datagram, QHostAddress::LocalHost, quint16(rx)),
                  datagram.size());
    sim.updateSim();
    EXPECT_GT(XSim::status.received, 0u);
    EXPECT_LT(XSim::status.received, waiting);
    for (int i = 0; i < 1000 && XSim::status.received < waiting; i++)
        sim.updateSim();
    EXPECT_EQ(XSim::status.received, waiting);
    EXPECT_EQ(XSim::status.bad, waiting);
}

TEST_F(XSimLink, TheSerialLinkSendsTheModelFunctionsFromItsSettings)
{
    SettingsHome home;
    Peer peer;
    {
        auto s = serialSettings();
        s->setValue("sim", true);
        s->setValue("simPortRx", freePort());
        s->setValue("simPortTx", peer.port());
        s->setValue("simAddr", LOOPBACK);
    }
    DeviceSimulate link;
    EXPECT_EQ(DeviceSimulate::status().simTarget, LOOPBACK + ':' + QString::number(peer.port()));
    Model& model = config.model;
    // Each function's output (4000 = full) scaled to 1.0; a function the model lacks sends 0.
    struct Case {
        short code;
        int16_t output;
        int offset;  // of its float in the packet
        bool throttle;
    };
    const Case cases[]
        = {{1, 1000, 13, false}, {2, 2000, 9, false}, {3, -4000, 17, false}, {4, 3000, 9, true}};
    for (const Case& c : cases)
        if (ModelFunction* f = model.getFunctionById(c.code))
            f->output = c.output;
    clockNow += 50;
    link.run(20);
    const auto got = peer.take();
    ASSERT_EQ(got.size(), 2u);
    for (const Case& c : cases) {
        ModelFunction* f = model.getFunctionById(c.code);
        float carried;
        memcpy(&carried, got[c.throttle ? 1 : 0].constData() + c.offset, 4);
        EXPECT_EQ(carried, f ? c.output * 0.00025f : 0.0f) << "function " << c.code;
        if (f)
            f->output = 0;
    }
}

}  // namespace

}  // namespace test_xsim
