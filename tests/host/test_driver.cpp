// The headless driver end to end: a fresh folder boots, keys play, a frame comes out.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QFile>

namespace test_driver {

TEST(HostDriver, BootsAFreshFolderPlaysKeysAndSavesTheFrame)
{
    HostDriver driver;
    driver.start();
    driver.wait(800);
    EXPECT_TRUE(QFile::exists(driver.userFolder() + "/Config.jsn"));
    // F5 on the start-up screen, F5 on the new-model screen (the default model file is missing).
    // The status message "Unable to open model file" stands 3 s.
    EXPECT_EQ(driver.runScript("key 5 60; wait 300; key 5 60; wait 3300"), QString());
    const QImage booted = driver.frame();
    ASSERT_EQ(booted.size(), QSize(480, 480));

    // Menu opens the main menu.
    const QString png = driver.configHome() + "/menu.png";
    EXPECT_EQ(driver.runScript("key Menu 60; wait 300; png " + png), QString());
    const QImage dialog(png);
    ASSERT_EQ(dialog.size(), QSize(480, 480));
    EXPECT_NE(dialog.convertToFormat(QImage::Format_RGB32), booted.convertToFormat(QImage::Format_RGB32));

    // Esc closes it again, written as a harness key script writes it; a letter that names no key
    // fails the statement.
    EXPECT_EQ(driver.runScript("keys \"X\"; wait 300"), QString());
    EXPECT_EQ(driver.frame().convertToFormat(QImage::Format_RGB32),
              booted.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(driver.runScript("keys \"U Q\""), QString("failed: keys \"U Q\""));

    // Si is absent on this transmitter: its switch stays disabled.
    EXPECT_EQ(driver.runScript("slider chan1Slider 2000; switch Si 1"), QString("failed: switch Si 1"));
    EXPECT_EQ(driver.runScript("wait x"), QString("failed: wait x"));
}

}  // namespace test_driver
