// Sensor alarms end to end through orva-hostdriver on emulated time. A placed model whose
// sensors come over the simulated link: a new alarm through the editor's pickers (sensor,
// condition and value, switch, repeat "3x", throttle idle No then Yes, vibration), another alarm
// deleted, one Morse letter on, the vario's ZT preset, its second set and the Lua mode; after
// power-off the kept model differs from the placed one only there, and a restart shows the Lua
// mode again. Pre-flight: a placed model
// with two pre-flight alarms and the receiver and its sensors on the simulated link; about a
// second after the values arrive, the main screen shows the list of both; a value back inside its
// range takes its line away, and F3 with "Yes" closes the list for good.

#include "host/modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include "../model/telemetrytest.h"
#include "model/model.h"

#include <cstring>

namespace test_alarms_endtoend {

using namespace telemetrytest;

namespace {

using driverrun::DriverRun;
using driverrun::key;
using driverrun::png;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

constexpr uint32_t RECEIVER = 0x1234;
constexpr uint32_t VARIO = 0x0012A424;  // a vario: parameter 1 the height in m, 2 the climb rate in m/s
constexpr uint8_t HEIGHT = 1;
constexpr uint8_t CLIMB = 2;
const QRect BODY(0, 80, 480, 355);

// A value of the vario's parameter `param`: 13 bits, the decimals above them.
Bytes value(uint8_t param, int v, int decimals)
{
    return data(VARIO, {uint8_t(param << 4 | 1), uint8_t(v), uint8_t(decimals << 5 | v >> 8)});
}

QString sensors()
{
    return driverrun::telemetry(description(VARIO, 0, "Vario", ""))
        + driverrun::telemetry(description(VARIO, HEIGHT, "Height", "m"))
        + driverrun::telemetry(description(VARIO, CLIMB, "Climb", "m/s"));
}

AlarmSound preflight(uint8_t param, int16_t threshold, uint8_t decimals)
{
    AlarmSound a;
    a.sensorId = VARIO;
    a.sensorParam = param;
    a.settings = ALARM_TYPE_TERMINAL | ALARM_VAR_GREATER;
    a.state |= ALARM_ACTIVE | ALARM_PREFLIGHT;
    a.threshold = threshold;
    a.decimals = decimals;
    return a;
}

// Pre-flight alarms above 1.00 m/s and above 100 m; no low-signal warning over the list.
bool seedPreflight(const QString& seed)
{
    return driverrun::addConfigMembers(seed, R"("warn-Signal":0)")
        && QFile::remove(seed + "/Model/0001Test.jsn") && writeTestModel(seed, [](Model& m) {
               m.receiverId1 = RECEIVER;
               m.runState = 4;
               AlarmSound climb = preflight(CLIMB, 100, 2), height = preflight(HEIGHT, 100, 0);
               m.addAlarmSound(climb);
               m.addAlarmSound(height);
           });
}

}  // namespace

// The alarms run's model: one alarm below 10 m on the height, which the run deletes, and every
// Morse letter off (a new model has them on).
bool seedAlarms(const QString& seed)
{
    return driverrun::seedStartUpModel(seed,
                                       [](Model& m) {
                                           m.receiverId1 = RECEIVER;
                                           m.runState = 4;
                                           AlarmSound low;
                                           low.sensorId = VARIO;
                                           low.sensorParam = HEIGHT;
                                           low.settings = ALARM_TYPE_TERMINAL;
                                           low.state |= ALARM_ACTIVE;
                                           low.threshold = 10;
                                           std::strcpy(low.file, "low.wav");
                                           m.addAlarmSound(low);
                                           for (int letter = 0; letter < MORSE_LETTERS; letter++)
                                               m.setSingleMorseAlarmStatus(letter, false);
                                       })
        && driverrun::addConfigMembers(seed, R"("warn-Signal":0)");
}

// Height values every half second for `ms`: the link stays up.
QString heightFor(int metres, int ms)
{
    QString script;
    for (int t = 0; t < ms; t += 500)
        script += driverrun::telemetry(value(HEIGHT, metres, 0)) + "wait 500; ";
    return script;
}

TEST(AlarmsEndToEnd, PreflightListFollowsTheLinkAndF3ClosesItForGood)
{
    // The alarms' status message covers the list's title: the list is read by its lines.
    const QString script = driverrun::pastStartUp() + png("early")
        + QStringLiteral("receiver %1; wait 300; ").arg(RECEIVER) + sensors()
        + driverrun::telemetry(value(CLIMB, 150, 2)) + heightFor(120, 1500) + png("list", 0)
        + driverrun::telemetry(value(CLIMB, 50, 2)) + heightFor(120, 1500) + png("one", 0)
        + "key 3 60; wait 400; png %DIR%/ask.png; key 5 60; " + heightFor(130, 3000) + png("closed", 0);
    DriverRun run("en", nullptr, script, seedPreflight);
    run.keepForReview("preflightalarms", {"early.png", "list.png", "one.png", "ask.png", "closed.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");
    EXPECT_TRUE(driverrun::showsMainScreen(run.frame("early.png")));
    EXPECT_TRUE(showsText(run.frame("list.png"), "Alarm: Climb > 1.00m/s  (1.50)", BODY));
    EXPECT_TRUE(showsText(run.frame("list.png"), "Alarm: Height > 100m  (120)", BODY));
    EXPECT_FALSE(showsText(run.frame("one.png"), "Alarm: Climb", BODY));
    EXPECT_TRUE(showsText(run.frame("one.png"), "Alarm: Height > 100m  (120)", BODY));
    EXPECT_TRUE(showsText(run.frame("ask.png"), MSG_REALLY_DELETE));
    // Still on the link, above the threshold: the list stays closed.
    EXPECT_TRUE(driverrun::showsMainScreen(run.frame("closed.png")));
    EXPECT_FALSE(showsText(run.frame("closed.png"), "Alarm: Height", BODY));
}

TEST(AlarmsEndToEnd, EditorMorseAndVarioEditsAreKeptMemberByMember)
{
    const QString start = driverrun::pastStartUp() + QStringLiteral("receiver %1; wait 300; ").arg(RECEIVER)
        + sensors() + driverrun::telemetry(value(CLIMB, 150, 2)) + driverrun::telemetry(value(HEIGHT, 120, 0))
        + "wait 300; ";
    // Timers/Sensors, Alarms; F2: the climb rate from the telemetry picker, enabled, "X >" 1.50,
    // switch Sc, Repeat once to "3x", throttle idle No then Yes, the first vibration.
    const QString editor = "key Menu 60; wait 400; " + key("Up", 3) + key("Enter") + "wait 300; " + key("Up")
        + key("Enter") + "wait 400; " + key("2") + key("Enter") + key("Up") + key("Enter") + key("Up", 2)
        + key("Enter") + key("Up") + key("Enter") + key("Up") + key("Enter") + key("Enter") + key("Up")
        + key("Enter") + key("Up") + key("Enter") + driverrun::repeat("Up", 150) + key("Enter") + key("Esc")
        + key("Up", 2) + key("Enter") + "wait 300; switch Sc 1; wait 300; " + key("5") + "switch Sc -1; "
        + key("Up") + key("Enter") + key("Up", 2) + key("Enter") + png("asked") + key("1") + key("Enter")
        + "wait 300; " + key("5") + key("Up", 2) + key("Enter") + key("Up") + key("Enter")
        + png("edited")
        // Esc to the list; F3 on the seeded height alarm.
        + key("Esc") + png("added") + key("Down") + key("3") + png("deleted");
    // Morse Code Alarms: enabled, letter B on.
    const QString morse = key("Down", 2) + key("Enter") + "wait 300; " + key("Enter") + key("Up", 2)
        + key("Enter") + key("Up") + key("Enter") + key("Esc") + png("morse") + key("5") + key("5")
        + "wait 300; ";
    // Vario: mode "ZT Value", its set switch Sb, enabled (the climb rate and its range preset); Sb
    // on shows the second set; mode "Lua".
    const QString vario = key("Up") + key("Enter") + "wait 400; " + key("Enter") + key("Up", 2) + key("Enter")
        + key("Up") + key("Enter") + key("Enter") + "wait 300; switch Sb 1; wait 300; " + key("5")
        + "switch Sb -1; " + key("Up") + key("Enter") + key("Esc") + png("preset") + "switch Sb 1; "
        + png("set2") + key("Down") + key("Enter") + key("Up", 3) + key("Enter") + png("lua")
        + "switch Sb -1; " + key("5") + "wait 300; ";
    DriverRun run("en", nullptr, start + editor + morse + vario + driverrun::powerOffSaving(), seedAlarms);
    run.keepForReview("alarmedit",
                      {"asked.png", "edited.png", "added.png", "deleted.png", "morse.png", "preset.png",
                       "set2.png", "lua.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");
    const QImage edited = run.frame("edited.png");
    EXPECT_TRUE(showsText(run.frame("asked.png"), MSG_APPLY_CHANGES));
    EXPECT_TRUE(showsTitle(edited, MSG_ALARM));
    EXPECT_TRUE(showsRow(edited, MSG_LOGIC_CONDITION, "1.50m/s", BODY));
    EXPECT_TRUE(showsRow(edited, MSG_FILE, MSG_ELLIPSIS, BODY));
    EXPECT_TRUE(showsRow(edited, MSG_REPEAT, "3x", BODY));
    EXPECT_TRUE(showsRow(edited, MSG_VIBRATION_ALARM, "Left (1x long)", BODY));
    EXPECT_TRUE(showsText(edited, "Sc", BODY));
    EXPECT_TRUE(showsTitle(run.frame("added.png"), MSG_ALARMS));
    EXPECT_TRUE(showsRow(run.frame("added.png"), "Climb", "X > 1.50m/s", BODY));
    EXPECT_TRUE(showsRow(run.frame("added.png"), "Height", "X <= 10m", BODY));
    EXPECT_FALSE(showsText(run.frame("deleted.png"), "Height", BODY));
    EXPECT_TRUE(showsRow(run.frame("deleted.png"), "Climb", "X > 1.50m/s", BODY));
    EXPECT_TRUE(showsText(run.frame("morse.png"), MSG_ENABLE_MORSE_ALARMS, BODY));
    EXPECT_TRUE(showsTitle(run.frame("preset.png"), MSG_VARIO));
    EXPECT_TRUE(showsRow(run.frame("preset.png"), MSG_MODE, MSG_ZT_VALUE, BODY));
    EXPECT_TRUE(showsRow(run.frame("preset.png"), MSG_RANGE, "-2.00", BODY));
    EXPECT_TRUE(showsText(run.frame("preset.png"), "5.00", BODY));
    EXPECT_TRUE(showsText(run.frame("preset.png"), "1)", QRect(0, 435, 100, 45)));
    EXPECT_TRUE(showsText(run.frame("set2.png"), "2)", QRect(0, 435, 100, 45)));
    EXPECT_FALSE(showsText(run.frame("set2.png"), "5.00", BODY));
    EXPECT_TRUE(showsRow(run.frame("lua.png"), MSG_MODE, "Lua", BODY));

    // The link's sensors are recorded in "Telem-Detect"; the rest is what the screens own.
    driverrun::expectSameExceptFor(
        driverrun::keptModel(run), driverrun::placedModel(run),
        {"Alarms", "Common/Alrm-Enable-Morse", "Common/Alrm-Morse-Files", "Vario", "Telem-Detect"});
    Model kept(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), kept));
    EXPECT_EQ(kept.vario.mode, 3);
    EXPECT_TRUE(kept.getSingleMorseAlarmStatus(1));
    EXPECT_FALSE(kept.getSingleMorseAlarmStatus(0));

    // A restart over the kept folder: the Vario screen shows the Lua mode again.
    const DriverRun again(0,
                          driverrun::pastStartUp() + "key Menu 60; wait 400; " + key("Up", 3) + key("Enter")
                              + "wait 300; " + key("Up", 2) + key("Enter") + png("again"),
                          run.path("kept"));
    again.keepForReview("alarmedit", {"again.png"});
    ASSERT_TRUE(again.error.isEmpty()) << again.error.toStdString();
    EXPECT_TRUE(showsTitle(again.frame("again.png"), MSG_VARIO));
    EXPECT_TRUE(showsRow(again.frame("again.png"), MSG_MODE, "Lua", BODY));
}

}  // namespace test_alarms_endtoend
