// Telemetry controls and the terminal screen end to end through orva-hostdriver on emulated time.
// A model whose gear function (channel 1) is driven by telemetry control 1, with a receiver and an
// altitude sensor on the link, and control 2 a switch over 40.0 m: through Menu, Advanced
// Properties, Telemetry Controls, control 1 is enabled, given the altitude through the picker and
// made proportional; the list then shows its kind and an output that follows the fed altitude, as
// does channel 1, and control 2's icon flips with the altitude. After power-off the kept model
// differs from the placed one only in the telemetry controls. A second run opens Applications,
// Vandrel on a model with a second module and the 900 MHz link: held soft keys reach the key byte
// the window's status bar shows, F5 steps the module, and Esc leaves released keys.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "../model/telemetrytest.h"
#include "model/model.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

namespace test_telemetrycontrols_endtoend {

namespace {

using driverrun::DriverRun;
using driverrun::key;
using driverrun::outputs;
using driverrun::png;
using driverrun::readOutputs;
using driverrun::telemetry;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

constexpr uint32_t RECEIVER = 0x1234;
constexpr uint32_t DEVICE = 0xA821;  // parameter 1 an altitude (range tables: -99.9..99.9 m)
const QRect BODY(0, 80, 480, 355);

bool seedModel(const QString& seed)
{
    // No signal warning: it would cover the titles.
    const bool placed = driverrun::seedStartUpModel(seed, [](Model& m) {
        m.modelType = MODEL_AERO;
        m.receiverId1 = RECEIVER;
        ModelFunction gear;
        gear.code = FUNC_GEAR;
        m.addFunction(gear);
        SwitchItem control(true, true);
        control.setSpecialFunc(SOURCE_TELEMETRY_FIRST, 0, 0);
        control.setProportionalWhenAllowed();  // channel 1 follows the control's value
        m.functions.data[m.functions.count - 1].control = control;
        m.servos.data[0].servoCode = 275;  // gear
        // Mx2: on above 400 (the link's altitude has no decimals).
        TelemetryControl& s = m.telemControls.data[1];
        s.flags = TELCTRL_ENABLED;
        s.sensorId = DEVICE;
        s.param = 1;
        s.bin.condition = 1;
        s.bin.threshold = 400;
        s.label.assign("High");
    });
    return placed && driverrun::addConfigMembers(seed, R"("warn-Signal":0)");
}

// The altitude (tenths of a metre) reported every 100 ms for `times` times.
QString altitude(int tenths, int times)
{
    using namespace telemetrytest;
    QString script;
    for (int i = 0; i < times; i++)
        script += telemetry(data(DEVICE, {0x11, uint8_t(tenths), uint8_t(tenths >> 8)})) + "wait 100; ";
    return script;
}

QString controlsScript()
{
    using namespace telemetrytest;
    return driverrun::pastStartUp() + QStringLiteral("receiver %1; wait 800; ").arg(RECEIVER)
        + telemetry(description(DEVICE, 0, "Vario", "")) + telemetry(description(DEVICE, 1, "Altitude", "m"))
        + altitude(500, 5)
        // Menu, Advanced Properties (the third row), Telemetry Controls (its seventh).
        + "key Menu 60; wait 400; " + key("Up", 2) + key("Enter") + "wait 300; " + key("Up", 6) + key("Enter")
        + png("list")
        // Mx1: Enter steps into the first row, Up to Enabled, Enter; Esc leaves the row. Then the
        // altitude through the picker, and Proportional.
        + key("Enter") + png("editor") + key("Enter") + key("Up") + key("Enter") + key("Esc") + key("Up")
        + key("Enter") + png("picker") + key("Up", 3) + key("Enter") + png("category") + key("Up")
        + key("Enter") + png("sensor") + key("Up") + key("Enter") + key("Up") + key("Enter") + png("edited")
        + key("5")
        // The list follows the altitude: 50.0 m, then 25.0 m.
        + altitude(500, 10) + "png %DIR%/at50.png; " + outputs("out50") + altitude(250, 10)
        + "png %DIR%/at25.png; " + outputs("out25") + key("5") + driverrun::powerOffSaving();
}

}  // namespace

TEST(TelemetryControlsEndToEnd, AControlSetUpByKeysFollowsTheSensorAndIsKept)
{
    DriverRun run("en", nullptr, controlsScript(), seedModel);
    run.keepForReview("telcontrols",
                      {"list.png", "editor.png", "picker.png", "category.png", "sensor.png", "edited.png",
                       "at50.png", "at25.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");
    const QImage list = run.frame("list.png");
    EXPECT_TRUE(showsTitle(list, MSG_TELEMETRY_CONTROLS));
    EXPECT_TRUE(showsRow(list, "Mx2", "High", BODY));
    EXPECT_TRUE(showsText(list, "[Switch]", BODY));
    EXPECT_TRUE(showsTitle(run.frame("editor.png"), MSG_TELEMETRY_CONTROLS));
    EXPECT_TRUE(showsText(run.frame("editor.png"), "[Mx1]", BODY));
    const QImage edited = run.frame("edited.png");
    EXPECT_TRUE(showsRow(edited, MSG_SENSOR, "Vario: Altitude [m]", BODY));
    EXPECT_TRUE(showsRow(edited, MSG_TYPE_OF_CONTROL, MSG_PROPORTIONAL, BODY));
    EXPECT_TRUE(showsRow(edited, MSG_RANGE, "-999", BODY));
    EXPECT_TRUE(showsText(edited, "999", BODY));

    const QImage at50 = run.frame("at50.png");
    const QImage at25 = run.frame("at25.png");
    for (const QImage* f : {&at50, &at25}) {
        EXPECT_TRUE(showsTitle(*f, MSG_TELEMETRY_CONTROLS));
        EXPECT_TRUE(showsRow(*f, "Mx1", "[Proportional]", BODY));
    }
    EXPECT_TRUE(showsRow(at50, "[Proportional]", "50%", BODY));
    EXPECT_TRUE(showsRow(at25, "[Proportional]", "25%", BODY));
    // Mx2's icon flips from the tick to the cross as the altitude falls below 400.
    const QRect icon(380, 150, 50, 26);
    EXPECT_GT(differing(at50, at25, icon), 20);
    // Channel 1 follows control 1.
    const std::vector<int> out50 = readOutputs(run, "out50");
    const std::vector<int> out25 = readOutputs(run, "out25");
    ASSERT_FALSE(out50.empty());
    ASSERT_FALSE(out25.empty());
    EXPECT_NEAR(out50[0], 2000, 40);
    EXPECT_NEAR(out25[0], 1000, 40);

    // The sensor records the link described are kept too.
    driverrun::expectSameExceptFor(driverrun::keptModel(run), driverrun::placedModel(run),
                                   {"Tel-Ctrl", "Telem-Detect"});
    Model kept(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), kept));
    const TelemetryControl& c = kept.telemControls.data[0];
    EXPECT_EQ(c.flags, TELCTRL_ENABLED | TELCTRL_PROP);
    EXPECT_EQ(c.sensorId, DEVICE);
    EXPECT_EQ(c.param, 1);
    EXPECT_EQ(c.decimals, 0);
    EXPECT_EQ(c.prop.low, -999);
    EXPECT_EQ(c.prop.centre, 0);
    EXPECT_EQ(c.prop.high, 999);
    EXPECT_EQ(kept.telemControls.data[1].bin.threshold, 400);
    EXPECT_STREQ(kept.telemControls.data[1].label.text, "High");
}

namespace {

bool seedTwoModules(const QString& seed)
{
    return driverrun::seedStartUpModel(seed, [](Model& m) {
        m.modelFlags |= MODEL_HF_DOUBLE;
        m.radioFlags |= RADIO_RX900;
    });
}

constexpr LocaleMessages APPLICATIONS = 549;  // "Applications", the submenu's title

// The passphrase 57 on the lock form (multi-tap digits) and Ok.
const QString CODE_57 = "key 2 40; key 2 40; wait 1000; key 3 40; key 5 40; wait 300; ";

QString statusBar(const char* name)
{
    return QStringLiteral("statusbar %DIR%/") + name + ".txt; ";
}

QString readText(const DriverRun& run, const char* name)
{
    return QString::fromUtf8(readFileBytes(run.path(name) + QStringLiteral(".txt")));
}

}  // namespace

TEST(TelemetryControlsEndToEnd, TheTerminalForwardsHeldKeysAndStepsItsModule)
{
    const QString script = driverrun::pastStartUp()
        // Menu, Applications (the fifth row), Vandrel (its third).
        + "key Menu 60; wait 400; " + key("Up", 4) + key("Enter") + "wait 300; " + key("Up", 2) + key("Enter")
        + png("vd1")
        // F1 and F4 held, F1 let go: the window shows the byte of both held.
        + "press 1; wait 200; press 4; wait 200; release 1; wait 20; " + statusBar("held")
        + "release 4; wait 200; " + key("5") + png("vd2") + key("5")
        + png("vd900")
        // Esc: after the closing ticks the next key shows released keys with the forwarding off.
        + key("Esc") + "wait 600; " + png("closed") + key("Down")
        + statusBar("after")
        // Back in the main menu, locked with 57 (F4); then Vandrel (the submenu keeps its focus one
        // row above after the Down) asks for the passphrase, and Esc there closes it at once.
        + key("Esc") + "key 4 40; wait 300; " + CODE_57 + "key 5 40; wait 500; " + key("Enter") + "wait 300; "
        + key("Up") + key("Enter") + png("lockask") + key("Esc") + png("lockclosed");
    DriverRun run("en", nullptr, script, seedTwoModules);
    run.keepForReview("vandrel",
                      {"vd1.png", "vd2.png", "vd900.png", "closed.png", "lockask.png", "lockclosed.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");
    const struct {
        const char* frame;
        const char* key;
    } shots[] = {{"vd1.png", "VD 1"}, {"vd2.png", "VD 2"}, {"vd900.png", "VD 900"}};
    for (const auto& s : shots) {
        SCOPED_TRACE(s.frame);
        const QImage f = run.frame(s.frame);
        EXPECT_TRUE(showsTitle(f, MSG_VANDREL));
        EXPECT_TRUE(showsText(f, s.key, QRect(380, 435, 100, 45)));
    }
    EXPECT_TRUE(showsTitle(run.frame("closed.png"), APPLICATIONS));
    EXPECT_TRUE(showsTitle(run.frame("lockask.png"), MSG_MODEL_UNLOCK));
    EXPECT_TRUE(showsTitle(run.frame("lockclosed.png"), APPLICATIONS));
    // F1 (bit 7) and F4 (bit 5) pressed, active low; the screen open on module 1.
    EXPECT_TRUE(readText(run, "held").endsWith("VD Buttons: 01010001"))
        << readText(run, "held").toStdString();
    EXPECT_TRUE(readText(run, "after").endsWith("VD Buttons: 11110000"))
        << readText(run, "after").toStdString();
}

}  // namespace test_telemetrycontrols_endtoend
