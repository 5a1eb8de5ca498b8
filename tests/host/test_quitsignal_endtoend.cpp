// SIGTERM (a logout, a shutdown, `kill`) ends the emulator as the transmitter's power-off does:
// the model's unsaved trim step reaches its file, and the program exits with code 0. Run through
// orva-hostdriver in real time, so that its script waits for the signal as a user would.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "childprocess.h"
#include "model/model.h"

#include <gtest/gtest.h>

#include <csignal>

namespace test_quitsignal_endtoend {

namespace {

constexpr int CHILD_MS = 180000;  // a sanitizer build on a loaded machine starts slowly

// The sum of the active flight mode's six trims.
int trimSum(Model& m)
{
    int sum = 0;
    for (int i = 0; i < 6; ++i)
        sum += m.getTrim(i, false, nullptr);
    return sum;
}

TEST(QuitSignal, TermSwitchesOffWithTheSavesAndExitsWithZero)
{
    QTemporaryDir dir;
    const QString seed = dir.path() + "/seed";
    const QString kept = dir.path() + "/kept";
    ASSERT_TRUE(writeTestModel(seed));
    ASSERT_TRUE(driverrun::writeSeedConfig(seed, "en"));
    Model before(short(config.channelCount));
    ASSERT_TRUE(driverrun::loadKeptModel(seed, before));

    // Past the start-up screen, one step of a trim (kept in memory until a save), then a wait
    // that only the signal ends.
    const QString script = driverrun::pastStartUp() + "button pushButton_13 60; wait 500; echo trimmed; wait 600000";
    QFile::remove(QDir::current().filePath("frame.png"));
    ChildProcess driver;
    ASSERT_TRUE(driver.start(ORVA_HOSTDRIVER, childArguments({"--seed", seed, "--boot", "0", "--keep", kept,
                                                              "--script", script})));
    ASSERT_TRUE(driver.waitForOutput("trimmed", CHILD_MS)) << driver.tail();
    driver.signal(SIGTERM);
    ASSERT_TRUE(driver.waitForFinished(CHILD_MS)) << driver.tail();
    EXPECT_TRUE(driver.normalExit());
    EXPECT_EQ(driver.exitCode(), 0) << driver.tail();

    Model after(short(config.channelCount));
    ASSERT_TRUE(driverrun::loadKeptModel(kept, after)) << driver.tail();
    EXPECT_NE(trimSum(after), trimSum(before));
    EXPECT_TRUE(readFileBytes(kept + "/Config.jsn").contains("\"model-File\":\"0001Test.jsn\""));
    // No frame was asked for, so none was left in the working folder.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("frame.png")));
}

}  // namespace

}  // namespace test_quitsignal_endtoend
