// What would sound, end to end through the command-line driver (orva-hostdriver) on emulated time:
// a first start makes the four timer lists and installs the English voice rules; over a seeded
// folder, a device message on the link plays the sound a seeded msg.jsn gives it, and the
// receiver voltage marked for repetition is composed by the shipped English rules. The driver's
// "sounds" statement lists the record.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "../model/telemetrytest.h"
#include "model/model.h"

namespace test_sounds_endtoend {

using namespace telemetrytest;

namespace {

constexpr uint32_t RECEIVER = 0x1234;
constexpr uint8_t RX_VOLTAGE_REP = 0x02;

QStringList lines(const QString& path)
{
    return QString::fromUtf8(readFileBytes(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool seedSounds(const QString& seed)
{
    // A msg.jsn of our own: the shipped one never replaces it.
    return QDir().mkpath(seed + "/Voice/en")
        && writeFileBytes(seed + "/Voice/en/msg.jsn", R"([{"Class":3,"ID":7,"Type":2,"File":"device.wav"}])")
        && driverrun::addConfigMembers(seed, R"("warn-Signal":0,"sound-Profile":2)")
        && QFile::remove(seed + "/Model/0001Test.jsn") && writeTestModel(seed, [](Model& m) {
               m.receiverId1 = RECEIVER;
               m.voice.builtinMarks = RX_VOLTAGE_REP;
               m.voice.timeout = 2;  // seconds
               m.runState = 4;
           });
}

}  // namespace

TEST(SoundsEndToEnd, AFirstStartMakesTheTimerListsAndInstallsTheVoice)
{
    const driverrun::DriverRun run(3000, QStringLiteral("wait 500; sounds %DIR%/sounds.txt"));
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    for (const char* name : {"TimerB1.jsn", "TimerB2.jsn", "TimerV.jsn", "TimerV2.jsn"}) {
        SCOPED_TRACE(name);
        const QJsonDocument list = QJsonDocument::fromJson(readFileBytes(run.path("kept") + "/" + name));
        ASSERT_TRUE(list.isArray());
        EXPECT_EQ(list.array().size(), 16);
        EXPECT_EQ(list.array().first().toObject().value("Time").toInt(), 0);
        EXPECT_EQ(list.array().last().toObject().value("Time").toInt(), -60);
    }
    EXPECT_TRUE(readFileBytes(run.path("kept") + "/Voice/en/numbers.jsn").contains("\"Groups\""));
    EXPECT_TRUE(readFileBytes(run.path("kept") + "/Voice/en/msg.jsn").contains("\"Class\""));
    EXPECT_TRUE(QFile::exists(run.path("sounds.txt")));
}

TEST(SoundsEndToEnd, ADeviceMessageAndAnAnnouncementShowInTheRecord)
{
    const QString script = driverrun::pastStartUp() + QStringLiteral("receiver %1; wait 1000; ").arg(RECEIVER)
        + driverrun::telemetry(message(0x00A30001, 7, 3, "Hello")) + "wait 3000; sounds %DIR%/sounds.txt";
    const driverrun::DriverRun run("en", nullptr, script, seedSounds);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const QStringList sounds = lines(run.path("sounds.txt"));
    EXPECT_TRUE(sounds.filter(QRegularExpression("^file device\\.wav vol \\d+ vib 0$")).size() == 1)
        << sounds.join(" | ").toStdString();
    EXPECT_FALSE(
        sounds.filter(QRegularExpression("^voice rxvoltage\\.wav .*volts?\\.wav vol \\d+ vib 0$")).isEmpty())
        << sounds.join(" | ").toStdString();
    EXPECT_TRUE(readFileBytes(run.path("kept") + "/Voice/en/msg.jsn").contains("device.wav"));
}

}  // namespace test_sounds_endtoend
