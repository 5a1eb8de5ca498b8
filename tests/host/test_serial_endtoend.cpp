// The whole emulator on a serial line: the headless driver started with --serial on one side of a
// pseudo-terminal pair, the test on the other, reading every byte the firmware's ticks wrote.

#include "ptypeer.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SerialEndToEnd, TheEmulatorWritesIdleFramesAndTheQueuedRequestExactlyOnce)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    QTemporaryDir out;
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    driver.setProcessEnvironment(env);
    // A read of a device the program does not simulate goes out on the line.
    driver.start(QStringLiteral(ORVA_HOSTDRIVER),
                 {"--boot", "2000", "--serial", QString::fromStdString(peer.path()), "--script",
                  "request 07 57 07 78 56 34 12 10 00 02; wait 300", "--png", out.filePath("frame.png")});
    LinkBytes stream;
    while (!driver.waitForFinished(20)) {
        const LinkBytes more = peer.drain();
        stream.insert(stream.end(), more.begin(), more.end());
        ASSERT_LT(stream.size(), 1000000u);
    }
    const LinkBytes rest = peer.drain();
    stream.insert(stream.end(), rest.begin(), rest.end());
    ASSERT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();

    std::vector<LinkBytes> frames;
    ASSERT_TRUE(PtyPeer::splitFrames(stream, frames));
    const LinkBytes idle = {0x3E, 0x01, 0x0C, 0x00, 0x31, 0x04, 0xE0, 0x2E, 0xE0, 0x2E, 0x27, 0xE1};
    const LinkBytes carried = peerFrame(
        0x3E, 0x01,
        {0x07, 0x31, 0x04, 0xE0, 0x2E, 0xE0, 0x2E, 'W', 0x07, 0x78, 0x56, 0x34, 0x12, 0x10, 0x00, 0x02});
    unsigned idles = 0, requests = 0;
    for (const LinkBytes& f : frames) {
        if (f == idle)
            idles++;
        else if (f == carried)
            requests++;
        else
            ADD_FAILURE() << "unexpected frame of " << f.size() << " bytes";
    }
    EXPECT_EQ(requests, 1u);
    EXPECT_GT(idles, 10u);  // one per tick from the boot on
}
