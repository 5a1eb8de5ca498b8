// The status bar's port chooser and icon against a real link over a pseudo-terminal: each case
// is one firmware step followed by one monitor step.

#include "devicesimulate.h"
#include "lcdhost.h"
#include "ptypeer.h"
#include "serialmonitor.h"
#include "serialparameters.h"
#include "settingshome.h"

#include "telemetry/devicestruct.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStatusBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace test_serialmonitor {

namespace {

class Monitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::driver();
        DeviceSimulate::counters.clear();
        bar = std::make_unique<QStatusBar>();
        monitor = new SerialMonitor(bar.get());
        bar->addPermanentWidget(monitor);
    }
    void TearDown() override { deviceSettings.reset(true); }

    // The user picks `path` (the list had it when the popup opened).
    void choose(const QString& path)
    {
        SerialComboBox* combo = monitor->comboBox();
        combo->addItem(path, path);
        combo->setCurrentIndex(combo->count() - 1);
        combo->setSerialPort();
    }

    void storePort(const QString& name)
    {
        auto s = serialSettings();
        s->setValue("port", name);
    }

    SettingsHome home;
    std::unique_ptr<QStatusBar> bar;  // made once the application exists
    SerialMonitor* monitor = nullptr;
};

}  // namespace

TEST_F(Monitor, WithoutALinkOnlyNoneAndTheDisconnectedIcon)
{
    monitor->step();
    EXPECT_EQ(monitor->comboBox()->count(), 1);
    EXPECT_EQ(monitor->comboBox()->currentText(), "None");
    EXPECT_FALSE(monitor->showsConnected());
    EXPECT_EQ(monitor->toolTip(), "No serial link");
}

TEST_F(Monitor, AStoredPortOpensOnTheFirstStepAndNoneClosesIt)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    const QString path = QString::fromStdString(peer.path());
    storePort(path);
    DeviceSimulate link;
    link.run(20);
    monitor->step();
    EXPECT_EQ(monitor->comboBox()->currentText(), path);  // not a listed port: an extra item
    EXPECT_TRUE(monitor->showsConnected());
    EXPECT_TRUE(monitor->toolTip().contains("Port: " + path + " (open)"));
    EXPECT_TRUE(monitor->toolTip().contains("Frames written: 1"));

    // The user picks "None".
    monitor->comboBox()->setCurrentIndex(0);
    monitor->comboBox()->setSerialPort();
    EXPECT_EQ(link.getParameters()->portName(), QString());
    link.run(20);
    monitor->step();
    EXPECT_EQ(monitor->comboBox()->currentText(), "None");
    EXPECT_FALSE(monitor->showsConnected());
}

TEST_F(Monitor, ChoosingASecondPortMovesTheLinkAndTheChooserToIt)
{
    PtyPeer first, second;
    ASSERT_TRUE(first.ok() && second.ok());
    const QString firstPath = QString::fromStdString(first.path());
    const QString secondPath = QString::fromStdString(second.path());
    storePort(firstPath);
    DeviceSimulate link;
    link.run(20);
    monitor->step();
    ASSERT_EQ(monitor->comboBox()->currentText(), firstPath);

    // The user's choice, as the chooser stores it.
    ASSERT_TRUE(DeviceSimulate::choosePort(secondPath));
    first.drain();
    const uint8_t read[7] = {0x07, 'W', 0x04, 0x78, 0x56, 0x34, 0x12};
    deviceSettings.addBuffer(read, 7, 1);
    const uint8_t sequence = deviceSettings.sequence;
    link.run(20);
    monitor->step();
    EXPECT_EQ(monitor->comboBox()->currentText(), secondPath);
    EXPECT_TRUE(monitor->showsConnected());
    EXPECT_TRUE(monitor->toolTip().contains("Port: " + secondPath + " (open)"));
    EXPECT_EQ(serialSettings()->value("port").toString(), secondPath);
    // The queue was reset on the switch, so the new line gets the device layer's scan, not the
    // read; the old one nothing.
    const LinkBytes idleScan = {0x3E, 0x03, 0x0C, 0x00, 0x31, 0x04, 0xE0, 0x2E, 0xE0, 0x2E};
    const LinkBytes got = second.drain();
    std::vector<LinkBytes> frames;
    ASSERT_TRUE(PtyPeer::splitFrames(got, frames));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(LinkBytes(frames[0].begin(), frames[0].end() - 2), idleScan);
    EXPECT_EQ(LinkBytes(frames[1].begin() + 3, frames[1].end() - 2), LinkBytes({sequence, '@', 0}));
    EXPECT_TRUE(first.drain().empty());
}

TEST_F(Monitor, ALinkEndingOnItsThreadNeverLeavesTheMonitorAFreedLink)
{
    // The firmware thread builds and drops links while the window's monitor keeps stepping: a
    // monitor that kept the link's parameters across its step would read freed memory.
    std::atomic<bool> done{false};
    std::thread firmware([&done] {
        for (int i = 0; i < 200; i++) {
            DeviceSimulate link;
            link.run(20);
        }
        done = true;
    });
    while (!done) {
        monitor->step();
        DeviceSimulate::choosePort(QString());
    }
    firmware.join();
    monitor->step();
    EXPECT_FALSE(monitor->showsConnected());
    EXPECT_EQ(monitor->toolTip(), "No serial link");
}

TEST_F(Monitor, AnOpenFailureShowsNoneAndTheErrorInTheStatusBar)
{
    storePort("/nonexistent/ttyGONE");
    DeviceSimulate link;
    link.run(20);
    monitor->step();
    EXPECT_EQ(monitor->comboBox()->currentText(), "None");
    EXPECT_FALSE(monitor->showsConnected());
    EXPECT_TRUE(monitor->toolTip().contains("Unable to open serial port /nonexistent/ttyGONE."));
    EXPECT_TRUE(bar->currentMessage().startsWith("Unable to open serial port"));
}

TEST_F(Monitor, APortThatFailsAgainWhenChosenAgainShowsItsErrorAgain)
{
    const QString gone = "/nonexistent/ttyGONE";
    DeviceSimulate link;
    SerialComboBox* combo = monitor->comboBox();
    for (int attempt = 1; attempt <= 2; attempt++) {
        SCOPED_TRACE(attempt);
        bar->clearMessage();
        choose(gone);
        monitor->step();  // the link has not tried yet
        EXPECT_TRUE(bar->currentMessage().isEmpty());
        link.run(20);
        monitor->step();
        EXPECT_TRUE(bar->currentMessage().startsWith("Unable to open serial port /nonexistent/ttyGONE."))
            << bar->currentMessage().toStdString();
        EXPECT_EQ(combo->currentText(), "None");
    }
}

TEST_F(Monitor, EveryHangUpOfAChosenPortShowsItsError)
{
    DeviceSimulate link;
    SerialComboBox* combo = monitor->comboBox();
    for (int round = 1; round <= 2; round++) {
        SCOPED_TRACE(round);
        auto peer = std::make_unique<PtyPeer>();
        ASSERT_TRUE(peer->ok());
        choose(QString::fromStdString(peer->path()));
        link.run(20);
        monitor->step();
        ASSERT_TRUE(link.getParameters()->isOpen());
        bar->clearMessage();
        peer.reset();  // the line hangs up the same way each time
        for (int i = 0; i < 3 && link.getParameters()->isOpen(); i++)
            link.run(20);
        monitor->step();
        EXPECT_TRUE(bar->currentMessage().startsWith("Serial port error: "))
            << bar->currentMessage().toStdString();
    }
    // Closed by the user's "None": no error is news.
    PtyPeer peer;
    choose(QString::fromStdString(peer.path()));
    link.run(20);
    monitor->step();
    ASSERT_TRUE(link.getParameters()->isOpen());
    bar->clearMessage();
    combo->setCurrentIndex(0);
    combo->setSerialPort();
    link.run(20);
    monitor->step();
    EXPECT_FALSE(link.getParameters()->isOpen());
    EXPECT_TRUE(bar->currentMessage().isEmpty()) << bar->currentMessage().toStdString();
}

// A port is chosen by a click in the list: a turn of the wheel over the status bar must not open
// one (and send frames to whatever is attached there) or close the one in use.
TEST_F(Monitor, TheWheelOverTheChooserChoosesNoPort)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    const QString path = QString::fromStdString(peer.path());
    DeviceSimulate link;
    link.run(20);
    SerialComboBox* combo = monitor->comboBox();
    combo->addItem(path, path);  // listed when the popup last opened
    combo->resize(100, 20);
    const QPointF at(10, 10);
    QWheelEvent wheel(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(combo, &wheel);
    link.run(20);
    monitor->step();
    EXPECT_EQ(link.getParameters()->portName(), QString());
    EXPECT_FALSE(link.getParameters()->isOpen());
    EXPECT_EQ(combo->currentText(), "None");
    EXPECT_TRUE(peer.drain().empty());
}

TEST_F(Monitor, ThePeerHangingUpClosesThePortAndForgetsIt)
{
    auto peer = std::make_unique<PtyPeer>();
    ASSERT_TRUE(peer->ok());
    storePort(QString::fromStdString(peer->path()));
    DeviceSimulate link;
    link.run(20);
    ASSERT_TRUE(link.getParameters()->isOpen());
    peer.reset();  // both of the peer's handles go: the line hangs up
    for (int i = 0; i < 3 && link.getParameters()->isOpen(); i++)
        link.run(20);
    monitor->step();
    EXPECT_FALSE(link.getParameters()->isOpen());
    EXPECT_EQ(link.getParameters()->portName(), QString());
    EXPECT_EQ(monitor->comboBox()->currentText(), "None");
    EXPECT_FALSE(monitor->showsConnected());
    // Plain text, as the status bar shows it.
    EXPECT_TRUE(monitor->toolTip().contains("Last error: Serial port error: "))
        << monitor->toolTip().toStdString();
    EXPECT_TRUE(bar->currentMessage().startsWith("Serial port error: "));
}

}  // namespace test_serialmonitor
