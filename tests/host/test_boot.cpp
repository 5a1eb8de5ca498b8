// The real window over a fresh user-data folder: the firmware boots through the start-up screen
// to the new-model screen with the header drawn, and the power key switches it off after saving.
// Firmware state is read only once the firmware thread has returned; until then only frames.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "formharness.h"
#include "gui/font.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "model/config.h"
#include "platform/driver_display.h"
#include "runtime/standinlog.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <string>
#include <vector>

namespace test_boot {

using formharness::Harness;

namespace {

// Into the folder ORVA_TEST_FRAMES names, when it names one.
void saveForReview(HostDriver& driver, const char* name)
{
    ::saveForReview(driver.frame(), name);
}

}  // namespace

TEST(HostBoot, FreshFolderBootsToTheNewModelScreenAndPowerSavesAndEnds)
{
    HostDriver driver;
    driver.setEmulatedTime(true);  // the waits below count the firmware's clock, however loaded
    StandInLog::clear();           // the firmware thread is not running yet
    MainWindow& w = driver.start();
    const QString folder = driver.userFolder();
    EXPECT_TRUE(readFileBytes(folder + "/Config.jsn").contains("\"version\":\"4.24\""));

    // The start-up screen waits for a key (10 s at most); the header stands above it.
    driver.wait(800);
    const QImage startup = driver.frame();
    saveForReview(driver, "boot_startup");
    ASSERT_EQ(startup.size(), QSize(480, 480));
    const uint32_t background = startup.pixel(240, 200) & 0xFFFFFF;
    EXPECT_GT(Harness::differing(startup, 430, 0, 50, 40, background), 100);  // battery
    EXPECT_GT(Harness::differing(startup, 10, 5, 70, 30, background),
              1000);                                                             // the 2.4 GHz link box
    EXPECT_GT(Harness::differing(startup, 10, 100, 100, 59, background), 1000);  // the logo
    EXPECT_GT(Harness::differing(startup, 10, 230, 460, 190, background),
              50000);  // the question's panel

    // F5 goes on; the configured model file is not there.
    EXPECT_EQ(driver.runScript("key 5 100; wait 600"), QString());
    const QImage newModel = driver.frame();
    saveForReview(driver, "boot_newmodel");
    EXPECT_NE(newModel, startup);
    EXPECT_TRUE(w.firmwareRunning());

    // Power: the new-model screen unwinds, the power form opens with its 2 s delay (a packet
    // just came, so the link reads as alive); F5 during the delay is ignored.
    EXPECT_EQ(driver.runScript("telemetry 0200; button pushButton_6 100; wait 300; key 5 100; wait 500"),
              QString());
    saveForReview(driver, "boot_power");
    EXPECT_TRUE(w.firmwareRunning());
    EXPECT_EQ(driver.runScript("wait 1800; key 5 100"), QString());
    ASSERT_TRUE(driver.waitUntil([&w] { return w.firmwareReturned(); }, 5000));
    driver.wait(200);

    // The thread has returned: its state can be read.
    std::vector<std::string> screens;
    for (uint32_t i = 0; i < StandInLog::size(); ++i) {
        const std::string name = StandInLog::at(i).name;
        if (name.rfind("Form", 0) == 0)
            screens.push_back(name);
    }
    EXPECT_TRUE(screens.empty());  // no placeholder screen: the new-model screen is the real one
    // Its title, drawn for reference into the test LCD.
    DisplayDriver* const shown = DRIVER_INSTANCE;
    DRIVER_INSTANCE = &lcdhost::driver();
    EXPECT_EQ(Harness::textMismatch(newModel, 22, 60, "New Model", Font::getFont(2), GetColor(COLOR_BAR_TEXT),
                                    testgui::rgb(GetColor(COLOR_BAR))),
              0);
    DRIVER_INSTANCE = shown;
    EXPECT_TRUE(config.isTurningOff());
    EXPECT_TRUE(readFileBytes(folder + "/Config.jsn").contains("\"version\":\"6.03\""));
    EXPECT_TRUE(QFile::exists(folder + "/.MCU_ID"));
}

}  // namespace test_boot
