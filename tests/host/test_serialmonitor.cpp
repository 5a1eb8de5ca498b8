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

#include <gtest/gtest.h>

#include <memory>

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
    EXPECT_TRUE(monitor->toolTip().contains("Serial port error"));
}
