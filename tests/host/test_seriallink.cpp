// The serial link over a real pseudo-terminal pair: the frames the link writes, the device frames
// it reads, and the local answers of the simulated devices, each checked against frames built
// with the test's own CRC.

#include "devicesimulate.h"
#include "lcdhost.h"
#include "ptypeer.h"
#include "serialparameters.h"
#include "settingshome.h"

#include "model/config.h"
#include "ringview.h"
#include "telemetry/devicestruct.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_seriallink {

namespace {

const LinkBytes IDLE = {0x3E, 0x01, 0x0C, 0x00, 0x31, 0x04, 0xE0, 0x2E, 0xE0, 0x2E, 0x27, 0xE1};

// A channel frame as the test expects it: kind, carried sequence and bytes, two centre channels.
LinkBytes channelFrame(uint8_t kind, uint8_t seq, const LinkBytes& carried)
{
    LinkBytes payload = {seq, 0x31, 0x04, 0xE0, 0x2E, 0xE0, 0x2E};
    payload.insert(payload.end(), carried.begin(), carried.end());
    return peerFrame(0x3E, kind, payload);
}

LinkBytes concat(LinkBytes a, const LinkBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SerialLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::driver();  // the test program's one application
        deviceSettings.reset(true);
        DeviceSimulate::counters.clear();
        DeviceSimulate::ftpOperation = 0;
    }
    void TearDown() override { deviceSettings.reset(true); }

    // Opens the link on the peer's line and quiets the device layer's own traffic (the open
    // switched it on), leaving nothing on the line.
    void openQuiet(DeviceSimulate& link, PtyPeer& peer)
    {
        link.getParameters()->setPortName(QString::fromStdString(peer.path()));
        link.run(20);
        ASSERT_TRUE(link.getParameters()->isOpen()) << link.getParameters()->errorString().toStdString();
        deviceSettings.reset(false);
        deviceSettings.autoPoll = false;
        readAtLeast(peer, 20);  // the scan's channel and request frames
        DeviceSimulate::counters.clear();
    }

    // Runs steps until the peer has read `count` bytes (the pty may pass them on a little later).
    LinkBytes readAtLeast(PtyPeer& peer, size_t count)
    {
        LinkBytes got;
        QElapsedTimer t;
        t.start();
        while (got.size() < count && t.elapsed() < 5000) {
            const LinkBytes more = peer.drain();
            got.insert(got.end(), more.begin(), more.end());
        }
        return got;
    }

    SettingsHome home;
};

}  // namespace

TEST_F(SerialLink, StartsWithEmptyCountersAndWritesTheDefaultsOfAFirstStart)
{
    EXPECT_EQ(DeviceSimulate::INSTANCE.load(), nullptr);
    EXPECT_EQ(DeviceSimulate::ftpOperation, 0);
    EXPECT_EQ(DeviceSimulate::counters.framesWritten.load(), 0u);
    DeviceSimulate link;
    SerialParameters* p = link.getParameters();
    EXPECT_EQ(p->portName(), QString());
    EXPECT_FALSE(p->simEnabled());
    EXPECT_EQ(p->simAddress(), "127.0.0.1");
    EXPECT_EQ(p->simPortRx(), 49000);
    EXPECT_EQ(p->simPortTx(), 49003);
    auto s = serialSettings();
    EXPECT_FALSE(s->contains("port"));
    EXPECT_EQ(s->value("simPortTx").toInt(), 49003);
    EXPECT_EQ(s->value("simAddr").toString(), "127.0.0.1");
}

// A settings file QSettings cannot read as one: a FIFO held the link's start (and with it the
// firmware's) for ever in its open, and a file far past a store's size was read whole. The link
// starts on the defaults, says why, and leaves the file as it was when a port is chosen.
TEST_F(SerialLink, AStoreFileThatIsNoSettingsFileIsNeitherReadNorWritten)
{
    struct Case {
        const char* name;
        bool fifo;
    };
    const Case cases[] = {{"FIFO", true}, {"file of over a megabyte", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = serialSettingsPath();
        QFile::remove(path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        const QByteArray name = QFile::encodeName(path);
        if (c.fifo) {
            ASSERT_EQ(mkfifo(name.constData(), 0600), 0);
        } else {
            QFile big(path);
            ASSERT_TRUE(big.open(QIODevice::WriteOnly));
            big.write("[Serial]\nport=/dev/ttyS9\nsim=true\n");
            big.write(QByteArray(2 * 1024 * 1024, '\n'));
        }
        std::atomic<bool> built{false};
        std::unique_ptr<DeviceSimulate> link;
        std::thread start([&] {
            link = std::make_unique<DeviceSimulate>();
            built = true;
        });
        QElapsedTimer t;
        t.start();
        while (!built && t.elapsed() < 5000)
            std::this_thread::yield();
        if (!built) {
            // A writer that goes at once lets the held open return.
            const int fd = open(name.constData(), O_WRONLY);
            if (fd >= 0)
                close(fd);
        }
        start.join();
        ASSERT_TRUE(built.load());
        SerialParameters* p = link->getParameters();
        EXPECT_EQ(p->portName(), QString());
        EXPECT_FALSE(p->simEnabled());
        EXPECT_EQ(p->simPortRx(), 49000);
        EXPECT_TRUE(p->errorString().contains(path)) << p->errorString().toStdString();
        p->setPortName("ttyUSB0");
        EXPECT_EQ(p->portName(), "ttyUSB0");
        EXPECT_EQ(QFileInfo(path).isFile(), !c.fifo);
        EXPECT_EQ(QFileInfo(path).size(), c.fifo ? 0 : 2 * 1024 * 1024 + 34);
        link.reset();
        QFile::remove(path);
    }
}

TEST_F(SerialLink, WithoutAPortRequestsAreStillConsumedAndNothingIsWritten)
{
    DeviceSimulate link;
    const uint8_t w[8] = {5, 'W', 5, 0x44, 0x33, 0x22, 0x11, 0x00};
    ASSERT_TRUE(deviceSettings.addBuffer(w, 8, 1));
    link.run(20);
    // Handed out once; its next visit drops it.
    const auto handedOut = [&w] {
        for (const ringview::Queued& q : ringview::queued())
            if (q.packet == LinkBytes(w, w + 8))
                return int(q.sent);
        return -1;
    };
    EXPECT_EQ(handedOut(), 1);
    for (int i = 0; i < 4; i++)
        link.run(20);
    EXPECT_EQ(handedOut(), -1);
    EXPECT_EQ(DeviceSimulate::counters.framesWritten.load(), 0u);
    uint8_t frame[DeviceSimulate::TX_MAX] = {};
    EXPECT_EQ(link.addPPM(frame, 5), 10);
    EXPECT_EQ(LinkBytes(frame + 5, frame + 10), LinkBytes(IDLE.begin() + 5, IDLE.begin() + 10));
}

TEST_F(SerialLink, OpeningThePortEmptiesTheRingAndTheScanGoesOutFirst)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    DeviceSimulate link;
    const uint8_t w[8] = {5, 'W', 5, 0x44, 0x33, 0x22, 0x11, 0x00};
    ASSERT_TRUE(deviceSettings.addBuffer(w, 8, 1));
    deviceSettings.autoPoll = false;
    const uint8_t sequence = deviceSettings.sequence;
    link.getParameters()->setPortName(QString::fromStdString(peer.path()));
    link.run(20);
    ASSERT_TRUE(link.getParameters()->isOpen());
    EXPECT_TRUE(deviceSettings.autoPoll);
    const LinkBytes scan = {sequence, '@', 0};
    const LinkBytes expected = concat(channelFrame(0x03, 0, {}), peerFrame(0x3D, 0x01, scan));
    EXPECT_EQ(readAtLeast(peer, expected.size()), expected);
    for (const ringview::Queued& q : ringview::queued())
        EXPECT_NE(q.packet, LinkBytes(w, w + 8));
}

TEST_F(SerialLink, WritesOneFramePerTickWithTheRequestFramedExactly)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    DeviceSimulate link;
    openQuiet(link, peer);
    link.run(20);
    EXPECT_EQ(readAtLeast(peer, IDLE.size()), IDLE);

    const LinkBytes w = {7, 'W', 5, 0x44, 0x33, 0x22, 0x11, 0x10};       // to a real device
    const LinkBytes poll = {8, ':', 0};                                  // telemetry poll
    const LinkBytes scan = {9, '@', 0};                                  // identification scan
    const LinkBytes presence = {10, 'P', 5, 0x11, 0x11, 0x11, 0x11, 0};  // a simulated receiver
    struct Case {
        LinkBytes request;
        LinkBytes expected;
    } cases[] = {
        {w, channelFrame(0x01, 7, LinkBytes(w.begin() + 1, w.end()))},
        {poll, concat(channelFrame(0x03, 0, {}), peerFrame(0x3D, 0x01, poll))},
        {scan, concat(channelFrame(0x03, 0, {}), peerFrame(0x3D, 0x01, scan))},
        {presence, {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(deviceSettings.addBuffer(c.request.data(), uint8_t(c.request.size()), 1));
        link.run(20);
        if (c.expected.empty()) {
            link.run(20);  // the answered tick wrote nothing: the next idle frame comes alone
            EXPECT_EQ(readAtLeast(peer, IDLE.size()), IDLE);
            continue;
        }
        const LinkBytes got = readAtLeast(peer, c.expected.size());
        EXPECT_EQ(got, c.expected) << "request type " << c.request[1];
        std::vector<LinkBytes> frames;
        EXPECT_TRUE(PtyPeer::splitFrames(got, frames));
        for (const LinkBytes& f : frames)
            EXPECT_EQ(peerCrc16(f.data(), f.size()), 0);
    }
    EXPECT_EQ(cases[0].expected.size(), 19u);
    EXPECT_EQ(DeviceSimulate::counters.answeredLocally.load(), 1u);
    EXPECT_EQ(DeviceSimulate::counters.framesWritten.load(), 5u);
    // The simulated receiver's identification listed it (not answering until its own presence
    // poll is answered), with its six extension ports.
    const Device* listed = deviceSettings.getDeviceById(0x11111111);
    ASSERT_NE(listed, nullptr);
    EXPECT_STREQ(listed->name, "K5 ZT");
    EXPECT_EQ(listed->state, 2u);
    EXPECT_EQ(deviceSettings.devices.count, 7);
}

TEST_F(SerialLink, ExactlyTheValidForwardedFramesReachTheDeviceLayer)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    DeviceSimulate link;
    openQuiet(link, peer);
    ringview::catchAnswers({1, 2, 0x42, 4, 5});

    const LinkBytes a = {1, 'e', 1, 7};
    const LinkBytes b = {2, 'W', 5, 0x11, 0x11, 0x11, 0x11, 0, 9};
    LinkBytes badCrc = peerFrame(0x3B, 1, {4, 'e', 1, 7});
    badCrc.back() ^= 0xFF;
    LinkBytes stream = {0x00, 0x55};                                // noise
    stream = concat(stream, peerFrame(0x3B, 1, a));                 // forwarded
    stream = concat(stream, badCrc);                                // CRC error
    stream = concat(stream, peerFrame(0x3E, 1, {5, 'e', 1, 7}));    // correct, dropped
    stream = concat(stream, {0x3C, 0x04, 0x3B, 0x01, 0x07});        // bad kind, then a short length
    stream = concat(stream, peerFrame(0x3C, 3, b));                 // kind 3 read as 1: forwarded
    const LinkBytes h2 = peerFrame(0x3B, 2, {0x42, 3, 'e', 1, 8});  // kind 2: the extra header byte travels
    stream = concat(stream, h2);
    // Split in two writes with a step between: the machine keeps its state.
    const size_t cut = stream.size() - 4;
    peer.send(LinkBytes(stream.begin(), stream.begin() + long(cut)));
    QElapsedTimer t;
    t.start();
    while (DeviceSimulate::counters.forwarded.load() < 2 && t.elapsed() < 5000)
        link.run(20);
    peer.send(LinkBytes(stream.begin() + long(cut), stream.end()));
    while (DeviceSimulate::counters.forwarded.load() < 3 && t.elapsed() < 5000)
        link.run(20);

    const std::map<uint8_t, LinkBytes> expected = {{1, a}, {2, b}, {0x42, LinkBytes{0x42, 3, 'e', 1, 8}}};
    EXPECT_EQ(ringview::caughtAnswers(), expected);
    EXPECT_EQ(DeviceSimulate::counters.crcErrors.load(), 1u);
    EXPECT_EQ(DeviceSimulate::counters.dropped.load(), 1u);
    EXPECT_EQ(DeviceSimulate::counters.abandoned.load(), 2u);
}

TEST_F(SerialLink, ARandomStreamNeverBreaksTheReceiver)
{
    DeviceSimulate link;
    std::mt19937 rng(42);
    std::vector<uint8_t> bytes(20000);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(rng() % 8 == 0 ? 0x3B + rng() % 4 : rng());
    link.receiveBytes(bytes.data(), bytes.size());
    // Whatever got through was a whole packet inside the device layer's limit or was refused there.
    ringview::catchAnswers({3});
    const LinkBytes tail = peerFrame(0x3B, 1, {3, 'e', 1, 1});
    for (int i = 0; i < 2; i++)  // the first may end a frame still open from the noise
        link.receiveBytes(tail.data(), tail.size());
    EXPECT_EQ(ringview::caughtAnswers()[3], LinkBytes({3, 'e', 1, 1}));
}

TEST_F(SerialLink, AnOpenFailureForgetsThePortAndKeepsTheError)
{
    DeviceSimulate link;
    link.getParameters()->setPortName("/nonexistent/ttyNONE");
    link.run(20);
    EXPECT_FALSE(link.getParameters()->isOpen());
    EXPECT_EQ(link.getParameters()->portName(), QString());
    EXPECT_TRUE(
        link.getParameters()->errorString().startsWith("Unable to open serial port /nonexistent/ttyNONE."));
}

TEST_F(SerialLink, APacketRestartsTheTimeOutOfTheLinkWhoseReceiverSentIt)
{
    DeviceSimulate link;
    Model& model = config.model;
    const uint32_t saved[3] = {model.receiverId1, model.receiverId2, model.rxId900};
    model.receiverId1 = 0x01010101;
    model.receiverId2 = 0x02020202;
    model.rxId900 = 0x09090909;
    struct Case {
        LinkBytes packet;
        int link;  // 0, 1, 2: packetTimeout1, 2, 900
    } cases[] = {
        {{1, 'e', 4, 0x02, 0x02, 0x02, 0x02}, 1},
        {{2, 'e', 4, 0x09, 0x09, 0x09, 0x09}, 2},
        {{3, ':', 6, 0, 0, 0x02, 0x02, 0x02, 0x02}, 1},  // a telemetry answer: its sender id
        {{4, 'e', 1, 7}, 0},                             // no id: the line's module
        {{5, 'e', 4, 0x33, 0x33, 0x33, 0x33}, 0},        // an unknown id: the line's module
    };
    std::atomic<uint16_t>* timeouts[3] = {&packetTimeout1, &packetTimeout2, &packetTimeout900};
    for (const Case& c : cases) {
        for (auto* t : timeouts)
            t->store(0xFFF0);
        link.run(100);  // saturates
        for (auto* t : timeouts)
            EXPECT_EQ(t->load(), 0xFFFF);
        const LinkBytes f = peerFrame(0x3B, 1, c.packet);
        link.receiveBytes(f.data(), f.size());
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(timeouts[i]->load(), i == c.link ? 0 : 0xFFFF) << "packet " << int(c.packet[0]);
    }
    model.receiverId1 = saved[0];
    model.receiverId2 = saved[1];
    model.rxId900 = saved[2];
    for (auto* t : timeouts)
        t->store(0);
}

}  // namespace test_seriallink
