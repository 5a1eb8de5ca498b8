// SIGTERM (a logout, a shutdown, `kill`) ends the emulator as the transmitter's power-off does:
// the model and the configuration are saved, and the program exits with code 0. Run through
// orva-hostdriver in real time, so that its script waits for the signal as a user would. The seed
// files are laid out otherwise than the firmware writes them, so a save shows in their bytes.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "childprocess.h"
#include "runtime/hostcontrols.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

namespace test_quitsignal_endtoend {

namespace {

constexpr int CHILD_MS = 180000;  // a sanitizer build on a loaded machine starts slowly

QJsonObject jsonOf(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

TEST(QuitSignal, TermSwitchesOffWithTheSavesAndExitsWithZero)
{
    QTemporaryDir dir;
    const QString seed = dir.path() + "/seed";
    const QString kept = dir.path() + "/kept";
    const QString modelFile = "/Model/0001Test.jsn";
    const QByteArray seedModel = driverrun::writeReformattedSeed(seed);
    ASSERT_FALSE(seedModel.isEmpty());

    // Past the start-up screen, then a wait that only the signal ends.
    const QString script = driverrun::pastStartUp() + "echo started; wait 600000";
    QFile::remove(QDir::current().filePath("frame.png"));
    ChildProcess driver;
    ASSERT_TRUE(
        driver.start(testpaths::hostDriver(),
                     childArguments({"--seed", seed, "--boot", "0", "--keep", kept, "--script", script})));
    ASSERT_TRUE(driver.waitForOutput("started", CHILD_MS)) << driver.tail();
    driver.signal(SIGTERM);
    ASSERT_TRUE(driver.waitForFinished(CHILD_MS)) << driver.tail();
    EXPECT_TRUE(driver.normalExit());
    EXPECT_EQ(driver.exitCode(), 0) << driver.tail();

    // Saved by the switch-off: the model in the firmware's own layout with the same members, the
    // configuration with the keys the seed left out.
    const QByteArray keptModel = readFileBytes(kept + modelFile);
    EXPECT_NE(keptModel, seedModel);
    EXPECT_EQ(jsonOf(keptModel), jsonOf(seedModel));
    const QJsonObject keptConfig = jsonOf(readFileBytes(kept + "/Config.jsn"));
    EXPECT_EQ(keptConfig.value("model-File").toString(), "0001Test.jsn");
    EXPECT_TRUE(keptConfig.contains("transmitter-Mode-No"))
        << readFileBytes(kept + "/Config.jsn").toStdString();
    // No frame was asked for, so none was left in the working folder.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("frame.png")));
}

// A quit that comes while the boot has not yet read the configuration (Ctrl+C right after the
// start) ends the program without writing the defaults in memory over the user's files.
TEST(QuitSignal, QuitBeforeTheBootReadsTheConfigurationKeepsTheStoredOne)
{
    QTemporaryDir seed;
    const QByteArray stored
        = R"({"user-Name":"Kept","version":"6.03","model-File":"Mine.jsn","language":"de","sound-Volume":3})";
    ASSERT_TRUE(writeFileBytes(seed.path() + "/Config.jsn", stored));

    HostDriver driver;
    driver.setEmulatedTime(true);  // the waits count the firmware's clock, however loaded
    ASSERT_TRUE(driver.seed(seed.path()));
    hostQuitRequest.store(true);
    MainWindow& w = driver.start();
    const bool off = driver.waitUntil([&w] { return w.firmwareReturned(); }, 5000);
    driver.finish();
    hostQuitRequest.store(false);

    EXPECT_TRUE(off);
    EXPECT_EQ(readFileBytes(driver.userFolder() + "/Config.jsn").toStdString(), stored.toStdString());
    EXPECT_FALSE(QFile::exists(driver.userFolder() + "/Model/Mine.jsn"));
}

}  // namespace

}  // namespace test_quitsignal_endtoend
