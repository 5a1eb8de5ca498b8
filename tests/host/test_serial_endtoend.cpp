// The whole emulator on a serial line: the headless driver started with --serial on one side of a
// pseudo-terminal pair, the test on the other, reading every byte the firmware's ticks wrote; and
// the window's driver on emulated time, the test answering each frame, for the header's link mark
// and the status bar's monitor.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "childargs.h"
#include "devicesimulate.h"
#include "ptypeer.h"
#include "serialmonitor.h"
#include "serialparameters.h"
#include "testpaths.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace test_serial_endtoend {

namespace {

// Moves the whole frames at the front of `stream` to `frames`, leaving a frame not yet complete;
// false when the stream does not parse.
bool takeFrames(LinkBytes& stream, std::vector<LinkBytes>& frames)
{
    size_t i = 0;
    while (i + 3 <= stream.size()) {
        const size_t length = stream[i + 2];
        if ((stream[i] != 0x3E && stream[i] != 0x3D) || length < 5)
            return false;
        if (i + length > stream.size())
            break;
        frames.emplace_back(stream.begin() + long(i), stream.begin() + long(i + length));
        i += length;
    }
    stream.erase(stream.begin(), stream.begin() + long(i));
    return true;
}

// Runs the event loop until done() holds, at most 30 s of real time: what the kernel passes on
// between the two ends of the pseudo-terminal takes its own time, however the firmware's clock
// stands.
bool waitForLine(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

TEST(SerialEndToEnd, TheEmulatorWritesAFramePerTickWithItsPollsAndTheQueuedRequestExactlyOnce)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    QTemporaryDir out;
    ChildProcess driver;
    // A read of a device the program does not simulate goes out on the line.
    driver.start(testpaths::hostDriver(),
                 {"--emulated", "--boot", "2000", "--serial", peer.path(), "--script",
                  "request 07 57 07 78 56 34 12 10 00 02; wait 300", "--png",
                  out.filePath("frame.png").toStdString()},
                 {"QT_QPA_PLATFORM=offscreen"});
    // Drained while it runs (the line holds only so much), then until the last frame is whole.
    LinkBytes stream;
    std::vector<LinkBytes> frames;
    const auto drain = [&] {
        const LinkBytes more = peer.drain();
        stream.insert(stream.end(), more.begin(), more.end());
        return takeFrames(stream, frames);
    };
    while (!driver.waitForFinished(20)) {
        ASSERT_TRUE(drain());
        ASSERT_LT(frames.size(), 100000u);
    }
    ASSERT_EQ(driver.exitCode(), 0) << driver.tail();
    ASSERT_TRUE(waitForLine([&] { return !drain() || stream.empty(); }));
    ASSERT_TRUE(drain());

    // Besides the idle frames: the device layer's scans and telemetry polls, each a channel frame
    // of kind 3 and the request frame behind it, and the queued read once.
    const LinkBytes idle = {0x3E, 0x01, 0x0C, 0x00, 0x31, 0x04, 0xE0, 0x2E, 0xE0, 0x2E, 0x27, 0xE1};
    const LinkBytes beforeRequest = peerFrame(0x3E, 0x03, {0x00, 0x31, 0x04, 0xE0, 0x2E, 0xE0, 0x2E});
    const LinkBytes carried = peerFrame(
        0x3E, 0x01,
        {0x07, 0x31, 0x04, 0xE0, 0x2E, 0xE0, 0x2E, 'W', 0x07, 0x78, 0x56, 0x34, 0x12, 0x10, 0x00, 0x02});
    unsigned channelFrames = 0, requests = 0, scans = 0, polls = 0;
    for (const LinkBytes& f : frames) {
        channelFrames += f[0] == 0x3E;
        if (f == carried)
            requests++;
        else if (f[0] == 0x3D && f.size() == 8 && f[5] == 0 && (f[4] == '@' || f[4] == ':'))
            (f[4] == '@' ? scans : polls)++;
        else if (f != idle && f != beforeRequest)
            ADD_FAILURE() << "unexpected frame of " << f.size() << " bytes";
    }
    EXPECT_EQ(requests, 1u);
    EXPECT_GT(scans, 0u);
    EXPECT_GT(polls, 0u);
    EXPECT_GE(channelFrames,
              (2000u + 300u) / 20);  // one per 20 ms tick of the emulated clock from the boot on
}

namespace {

// Where the header draws link 1's mark (check or cross) in its 2.4 GHz box.
const QRect LINK1_MARK(42, 13, 14, 14);

QImage markOf(const QImage& frame)
{
    return frame.copy(LINK1_MARK);
}

// The emulator on emulated time with its port on a pseudo-terminal; the test is the equipment.
class LinkedWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.ok());
        path = QString::fromStdString(peer.path());
        serialSettings()->setValue("port", path);  // the driver's temporary configuration home
        DeviceSimulate::counters.clear();
        driver.setEmulatedTime(true);
        driver.start();
    }

    // Runs ms of emulated time a pass at a time; with `answer`, every frame the firmware wrote
    // gets a device frame back (three payload bytes), as a receiver on the line would send. After
    // each pass (the firmware waiting for more time) the test takes every frame the pass wrote,
    // and its answers are readable on the program's side before the next pass, so the firmware
    // reads them there however slowly the kernel passes them on.
    void run(uint32_t ms, bool answer)
    {
        for (uint32_t t = 0; t < ms; t += 20) {
            driver.wait(20);
            std::vector<LinkBytes> frames;
            // A write is one channel frame, with the request frame of a scan or poll behind it.
            const auto writes = [&frames] {
                return size_t(std::count_if(frames.begin(), frames.end(),
                                            [](const LinkBytes& f) { return f[0] == 0x3E; }));
            };
            const bool parsed = waitForLine([&] {
                const LinkBytes more = peer.drain();
                stream.insert(stream.end(), more.begin(), more.end());
                return !takeFrames(stream, frames)
                    || framesSeen + writes() >= DeviceSimulate::counters.framesWritten.load();
            });
            ASSERT_TRUE(parsed && takeFrames(stream, frames)) << "the line stays behind the frames counted";
            framesSeen += writes();
            unanswered = answer ? writes() : 0;
            const LinkBytes reply = peerFrame(0x3B, 0x01, {0x05, 0x2A, 0x03});
            for (size_t i = 0; i < unanswered; i++)
                peer.send(reply);
            ASSERT_TRUE(waitForLine([&] { return peer.readableByProgram() >= unanswered * reply.size(); }));
            answers += unanswered;
        }
    }

    PtyPeer peer;
    HostDriver driver;
    QString path;
    size_t framesSeen = 0;
    size_t answers = 0;
    size_t unanswered = 0;  // answers to the last pass's frames, which the firmware reads next
    LinkBytes stream;       // what the line brought after the last whole frame
};

}  // namespace

TEST_F(LinkedWindow, TheHeaderShowsLinkOneWhileThePeerAnswersAndLosesItAboutTwoSecondsAfter)
{
    run(3000, true);
    const QImage linked = driver.frame();
    saveForReview(linked, "link-linked");
    run(1800, false);  // silent for 1.8 s: still within the time-out
    const QImage stillLinked = driver.frame();
    run(400, false);  // 2.2 s
    const QImage lost = driver.frame();
    saveForReview(lost, "link-lost");

    EXPECT_EQ(markOf(stillLinked), markOf(linked));
    EXPECT_NE(markOf(lost), markOf(linked));
    // Answering again brings the mark back on the next redraw.
    run(100, true);
    EXPECT_EQ(markOf(driver.frame()), markOf(linked));
}

TEST_F(LinkedWindow, TheStatusBarShowsThePortTheConnectedIconAndTheCounters)
{
    run(1000, true);
    auto* monitor = driver.window().findChild<SerialMonitor*>();
    ASSERT_NE(monitor, nullptr);
    monitor->step();
    EXPECT_EQ(monitor->comboBox()->currentText(), path);
    EXPECT_TRUE(monitor->showsConnected());
    const QString tip = monitor->toolTip();
    EXPECT_TRUE(tip.contains("Port: " + path + " (open)")) << tip.toStdString();
    // Every frame on the line counted, and every answer the firmware has read forwarded.
    const uint32_t written = DeviceSimulate::counters.framesWritten.load();
    const uint32_t forwarded = DeviceSimulate::counters.forwarded.load();
    EXPECT_GE(written, 40u);
    EXPECT_EQ(written, framesSeen);
    EXPECT_EQ(forwarded, answers - unanswered);
    EXPECT_TRUE(tip.contains(QString("Frames written: %1\n").arg(written))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QString("Packets forwarded: %1, dropped: 0").arg(forwarded)));
    EXPECT_TRUE(tip.contains("CRC errors: 0, abandoned: 0"));
    saveForReview(driver.window().grab().toImage(), "link-window");
}

// Without the serial module beside the program no port opens: the program says why once, runs
// on, and the link monitor shows the open's failure with that reason; nothing reaches the line.
TEST(SerialEndToEnd, WithoutTheSerialModuleThePortDoesNotOpenAndTheMonitorSaysWhy)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath("orva-hostdriver");
    ASSERT_TRUE(QFile::copy(testpaths::hostDriver(), program));
    ChildProcess driver;
    ASSERT_TRUE(driver.start(
        program.toStdString(),
        {"--emulated", "--boot", "1000", "--serial", peer.path(), "--script", "wait 300; monitor"},
        {"QT_QPA_PLATFORM=offscreen"}));
    ASSERT_TRUE(driver.waitForFinished(120000)) << driver.tail();
    ASSERT_EQ(driver.exitCode(), 0) << driver.tail();
    const std::string& printed = driver.output();
    EXPECT_NE(printed.find("The module orva-serial.so could not be loaded"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Port: None (closed)"), std::string::npos) << printed;
    // The port as the host names it (a device below /dev without that folder); the reason is the
    // loader's: the module missing from the program's folder.
    ASSERT_EQ(peer.path().rfind("/dev/", 0), 0u) << peer.path();
    const std::string reason = "Last error: Unable to open serial port " + peer.path().substr(5)
        + ". | Error: " + folder.path().toStdString() + "/orva-serial.so: cannot open shared object file";
    EXPECT_NE(printed.find(reason), std::string::npos) << printed;
    EXPECT_TRUE(peer.drain().empty());
}

}  // namespace test_serial_endtoend
