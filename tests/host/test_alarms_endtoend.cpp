// Sensor alarms end to end through orva-hostdriver on emulated time. Pre-flight: a placed model
// with two pre-flight alarms and the receiver and its sensors on the simulated link; about a
// second after the values arrive, the main screen shows the list of both; a value back inside its
// range takes its line away, and F3 with "Yes" closes the list for good.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include "../model/telemetrytest.h"
#include "model/model.h"

#include <cstring>

namespace test_alarms_endtoend {

using namespace telemetrytest;

namespace {

using driverrun::DriverRun;
using driverrun::png;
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
    run.keepForReview("alarms", {"early.png", "list.png", "one.png", "ask.png", "closed.png"});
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

}  // namespace test_alarms_endtoend
