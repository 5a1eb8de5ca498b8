// The real window over a fresh user-data folder: the firmware boots through the start-up screen
// to the new-model screen with the header drawn, and the power key switches it off after saving.
// Firmware state is read only once the firmware thread has returned; until then only frames.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "gui/theme.h"
#include "model/config.h"
#include "runtime/standinlog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTimer>

#include <string>
#include <vector>

namespace {

// Pixels of the rectangle that differ from `colour` (0xRRGGBB).
int differing(const QImage& frame, int x, int y, int w, int h, uint32_t colour)
{
    int n = 0;
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px)
            n += (frame.pixel(px, py) & 0xFFFFFF) != colour;
    return n;
}

// Into the folder ORVA_TEST_FRAMES names, when it names one.
void saveForReview(HostDriver& driver, const char* name)
{
    ::saveForReview(driver.frame(), name);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(HostBoot, FreshFolderBootsToTheNewModelScreenAndPowerSavesAndEnds)
{
    HostDriver driver;
    StandInLog::clear();  // the firmware thread is not running yet
    MainWindow& w = driver.start();
    const QString folder = driver.userFolder();
    EXPECT_TRUE(readAll(folder + "/Config.jsn").contains("\"version\":\"4.24\""));

    // The start-up screen waits for a key; the header stands above it.
    driver.wait(800);
    const QImage startup = driver.frame();
    saveForReview(driver, "boot_startup");
    ASSERT_EQ(startup.size(), QSize(480, 480));
    const uint32_t background = startup.pixel(240, 300) & 0xFFFFFF;
    EXPECT_GT(differing(startup, 430, 0, 50, 40, background), 100);    // battery
    EXPECT_GT(differing(startup, 10, 5, 70, 30, background), 1000);    // the 2.4 GHz link box
    EXPECT_GT(differing(startup, 10, 50, 460, 50, background), 5000);  // the screen's title bar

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
    EXPECT_TRUE(driver.waitUntil([&w] { return w.firmwareReturned(); }, 5000));
    driver.wait(200);

    // The thread has returned: its state can be read.
    std::vector<std::string> screens;
    for (uint32_t i = 0; i < StandInLog::size(); ++i) {
        const std::string name = StandInLog::at(i).name;
        if (name.rfind("Form", 0) == 0)
            screens.push_back(name);
    }
    EXPECT_EQ(screens, (std::vector<std::string>{"FormStartup", "FormModelType", "FormMainPage"}));
    EXPECT_TRUE(config.isTurningOff());
    EXPECT_TRUE(readAll(folder + "/Config.jsn").contains("\"version\":\"6.03\""));
    EXPECT_TRUE(QFile::exists(folder + "/.MCU_ID"));

    // The window quit the application when its firmware ended; an application run lets that quit
    // take its course, so later event loops in this program run again.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}
