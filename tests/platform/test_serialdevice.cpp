// The host's serial device on a pseudo-terminal whose far end stops reading: what the port holds
// unsent stays bounded, and the line takes writes again once it drains.

#include "platform/hostserialdevice.h"
#include "ptypeer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>

namespace test_serialdevice {

TEST(SerialDevice, AStalledLineRefusesWritesPastTheBacklogAndTakesThemAgainOnceDrained)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    std::unique_ptr<SerialDevice> port(newSerialDevice());
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->open(peer.path().c_str()));

    // Ten times the backlog, in blocks that number their bytes, nothing read on the far end.
    constexpr size_t BLOCK = 200;
    LinkBytes accepted;
    unsigned refused = 0;
    for (size_t i = 0; i < 10 * SERIAL_WRITE_BACKLOG / BLOCK; i++) {
        uint8_t block[BLOCK];
        for (size_t j = 0; j < BLOCK; j++)
            block[j] = uint8_t(i + j);
        if (port->write(block, BLOCK))
            accepted.insert(accepted.end(), block, block + BLOCK);
        else
            refused++;
    }
    EXPECT_LE(accepted.size(), SERIAL_WRITE_BACKLOG);
    EXPECT_GE(accepted.size(), SERIAL_WRITE_BACKLOG - BLOCK);
    EXPECT_GT(refused, 0u);
    EXPECT_TRUE(port->isOpen());
    EXPECT_FALSE(port->failed());

    // The far end reads again: it gets exactly the accepted bytes, in order, and the port writes on.
    LinkBytes received;
    QElapsedTimer clock;
    clock.start();
    while (received.size() < accepted.size() && clock.elapsed() < 30000) {
        port->waitForBytesWritten(5);
        const LinkBytes more = peer.drain();
        received.insert(received.end(), more.begin(), more.end());
    }
    EXPECT_TRUE(received == accepted) << received.size() << " of " << accepted.size() << " bytes";
    const uint8_t again[BLOCK] = {};
    EXPECT_TRUE(port->write(again, BLOCK));
}

}  // namespace test_serialdevice
