// What would sound, end to end through the command-line driver (orva-hostdriver) on emulated time:
// a first start makes the four timer lists and installs the English voice rules; over a seeded
// folder, a device message on the link plays the sound a seeded msg.jsn gives it, and the
// receiver voltage marked for repetition is composed by the shipped English rules. A voice
// count-down timer plays the last seconds of a seeded list, a sensor alarm its file, and the
// Vario screen's bar follows the climb rate the link reports. A model placed in the Lua vario mode
// loads in it. The driver's "sounds" statement lists the record.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "../model/telemetrytest.h"
#include "audio/vario.h"
#include "model/model.h"
#include "model/model_timer.h"
#include "runtime/hostcontrols.h"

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

// A switch on host control `index`, on in the position `threshold` names.
SwitchItem controlSwitch(int index, int16_t threshold)
{
    SwitchItem s(true, false);
    s.setSwitchFunc(static_cast<int8_t>(index), static_cast<int16_t>(index + 1), threshold);
    return s;
}

constexpr uint32_t CLIMB = 0x0012A424;  // a climb-rate sensor: parameter 2 in m/s
constexpr uint8_t CLIMB_PARAM = 2;
const QRect BODY(0, 80, 480, 355);

// A value of the climb sensor with two decimals (a 13-bit value, the decimals above it).
Bytes climb(int centimetres)
{
    return data(CLIMB,
                {uint8_t(CLIMB_PARAM << 4 | 1), uint8_t(centimetres), uint8_t(0x40 | centimetres >> 8)});
}

// A seeded TimerV.jsn speaking the last three seconds; a model with a four-second voice count-down
// on Sa, an alarm above 1.00 m/s on the climb sensor, and the vario in sensor mode on it.
bool seedTimerAlarmVario(const QString& seed)
{
    return writeFileBytes(seed + "/TimerV.jsn",
                          R"([{"Time":-3,"Type":2,"File":"three.wav"},)"
                          R"({"Time":-2,"Type":2,"File":"two.wav"},)"
                          R"({"Time":-1,"Type":2,"File":"one.wav"}])")
        && driverrun::addConfigMembers(seed, R"("warn-Signal":0,"sound-Profile":2)")
        && QFile::remove(seed + "/Model/0001Test.jsn") && writeTestModel(seed, [](Model& m) {
               m.receiverId1 = RECEIVER;
               m.runState = 4;
               Timer t;
               t.label.assign("Flight");
               t.id = 1;
               t.initTime = 4000;
               t.destTime = 0;
               t.type = REPORT_VOICE1 << TIMER_REPORT_SHIFT;
               t.startSwitch = controlSwitch(HOST_FIRST_SWITCH, 4000);  // Sa up
               t.time = t.initTime;
               m.timers.append(t);
               AlarmSound a;
               a.sensorId = CLIMB;
               a.sensorParam = CLIMB_PARAM;
               a.settings = ALARM_TYPE_TERMINAL | ALARM_VAR_GREATER;
               a.state |= ALARM_ACTIVE;
               a.threshold = 100;
               a.decimals = 2;
               std::strcpy(a.file, "climb.wav");
               m.addAlarmSound(a);
               m.vario.mode = VARIO_SENSOR;
               VarioSettings& v = m.vario.settings[0];
               v.enabled = 1;
               v.sensorId = CLIMB;
               v.sensorParam = CLIMB_PARAM;
               v.decimals = 1;
               v.maximum = 50;
           });
}

// Pixels of the vario bar's line that differ from the background right of it: the bar grows from
// its centre, so its length.
int barLength(const QImage& frame, int y)
{
    const QRgb background = frame.pixel(470, y);
    int length = 0;
    for (int x = 100; x < 470; x++)
        if (frame.pixel(x, y) != background)
            length++;
    return length;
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

TEST(SoundsEndToEnd, TimerSecondsAlarmFileAndTheVarioBarFollowTheLink)
{
    const QString toVario = QStringLiteral("key Menu 40; wait 300; ") + driverrun::repeat("Up", 3)
        + "key Enter 40; wait 300; " + driverrun::repeat("Up", 2) + "key Enter 40; wait 500; ";
    const QString script = driverrun::pastStartUp()
        + QStringLiteral("switch Sa -1; receiver %1; wait 800; ").arg(RECEIVER)
        + driverrun::telemetry(description(CLIMB, 0, "Vario", ""))
        + driverrun::telemetry(description(CLIMB, CLIMB_PARAM, "Climb", "m/s"))
        + driverrun::telemetry(climb(50)) + "wait 500; switch Sa 1; wait 6000; "
        + driverrun::telemetry(climb(150)) + "wait 1500; " + "sounds %DIR%/sounds.txt; " + toVario
        + driverrun::png("slow") + driverrun::telemetry(climb(300)) + driverrun::png("fast");
    const driverrun::DriverRun run("en", nullptr, script, seedTimerAlarmVario);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const QStringList sounds = lines(run.path("sounds.txt"));
    const QString all = sounds.join(" | ");
    for (const char* file : {"three.wav", "two.wav", "one.wav", "climb.wav"})
        EXPECT_EQ(
            sounds.filter(QRegularExpression(QStringLiteral("^file %1 vol \\d+ vib 0$").arg(file))).size(), 1)
            << file << ": " << all.toStdString();
    EXPECT_LT(all.indexOf("three.wav"), all.indexOf("two.wav"));
    EXPECT_LT(all.indexOf("two.wav"), all.indexOf("one.wav"));

    // The bar: 1.50 and then 3.00 m/s of a range up to 5.0.
    const driverrun::Reference reference("en");
    const QImage slow = run.frame("slow.png"), fast = run.frame("fast.png");
    run.keepForReview("vario", {"slow.png", "fast.png"});
    EXPECT_TRUE(screentext::showsTitle(slow, "Vario"));
    EXPECT_TRUE(screentext::showsRow(slow, "Mode", "ZT Value", BODY));
    EXPECT_TRUE(screentext::showsText(slow, "1.50m/s", BODY));
    EXPECT_TRUE(screentext::showsText(fast, "3.00m/s", BODY));
    const std::optional<QPoint> live = screentext::find(fast, "3.00m/s", BODY);
    ASSERT_TRUE(live.has_value());
    const int y = live->y() + 8;
    const int slowLength = barLength(slow, y), fastLength = barLength(fast, y);
    EXPECT_GT(slowLength, 0);
    EXPECT_NEAR(fastLength, 2 * slowLength, 4) << slowLength << " " << fastLength;
}

TEST(SoundsEndToEnd, AModelPlacedInTheLuaVarioModeLoadsInIt)
{
    const QString script = driverrun::pastStartUp() + QStringLiteral("key Menu 40; wait 300; ")
        + driverrun::repeat("Up", 3) + "key Enter 40; wait 300; " + driverrun::repeat("Up", 2)
        + "key Enter 40; " + driverrun::png("vario");
    const driverrun::DriverRun run("en", nullptr, script, [](const QString& seed) {
        return QFile::remove(seed + "/Model/0001Test.jsn") && writeTestModel(seed, [](Model& m) {
                   m.runState = 4;
                   m.vario.mode = VARIO_LUA;
               });
    });
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");
    const QImage frame = run.frame("vario.png");
    run.keepForReview("vario", {"vario.png"});
    EXPECT_TRUE(screentext::showsTitle(frame, "Vario"));
    EXPECT_TRUE(screentext::showsRow(frame, "Mode", "Lua", BODY));
    Model kept(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), kept));
    EXPECT_EQ(kept.vario.mode, VARIO_LUA);
}

}  // namespace test_sounds_endtoend
