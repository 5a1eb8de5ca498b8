// Timers and logical switches end to end through orva-hostdriver on emulated time, over a seed whose
// model drives its gear function (channel 1) from L1. Through Menu, Timers/Sensors, Timers a timer
// is added with a label, an initial value of one minute and Sb as its start switch (picked by moving
// Sb in the switch-source picker); through Advanced Properties, Logical Switches L1 is enabled with
// Sa as input A, "OR" and an up-edge delay of 0.5 s. The main screen's tile of the timer counts while
// Sb is on and stops with it off; channel 1 follows Sa after the delay and comes back at once when
// Sa goes off (L1 then rests at 0, its unassigned input B). After power-off the kept model file
// holds exactly these edits.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/config.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <string>
#include <vector>

namespace test_timers_logicswitches_endtoend {

namespace {

using driverrun::key;
using driverrun::outputs;
using driverrun::png;
using driverrun::readOutputs;

using driverrun::DriverRun;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

const QRect BODY(0, 80, 480, 355);

bool seedModel(const QString& seed)
{
    return driverrun::seedStartUpModel(seed, [](Model& m) {
        m.modelType = MODEL_AERO;
        ModelFunction gear;
        gear.code = FUNC_GEAR;
        m.addFunction(gear);
        SwitchItem l1(true, true);
        l1.setSpecialFunc(SOURCE_LOGIC_FIRST, 0, 0);
        m.functions.data[m.functions.count - 1].control = l1;
        m.servos.data[0].servoCode = 275;  // gear
    });
}

QString fullScript()
{
    return driverrun::pastStartUp()
        + "switch Sa -1; switch Sb -1; "
        // Menu, Timers/Sensors (the fourth row), Timers (its first).
        + "key Menu 60; wait 400; " + key("Up", 3) + key("Enter") + "wait 300; " + key("Enter")
        + png("timers")
        // F2 adds, Enter opens it: the label "ab" through the entry form.
        + key("2") + png("added") + key("Enter") + png("editor") + key("Enter") + key("Enter") + key("Up")
        + key("Enter")
        + key("5")
        // The initial value: one minute (sign, hours, minutes).
        + key("Up") + key("Enter", 3) + key("Up")
        + key("Enter", 2)
        // The start switch through the picker: Sb moved.
        + key("Up", 4) + key("Enter") + png("picker") + "switch Sb 1; wait 300; " + key("5")
        + "switch Sb -1; " + png("timer") + key("5") + png("list")
        + key("5")
        // Back to the main menu, Advanced Properties, Logical Switches (its fourth row), L1.
        + key("Esc") + key("Down") + key("Enter") + "wait 300; " + key("Up", 3) + key("Enter") + png("logsw")
        + key("Enter")
        // Enabled, then input A through the picker: Sa moved.
        + key("Enter") + key("Up") + key("Enter") + key("Esc") + key("Up") + key("Enter")
        + "switch Sa 1; wait 300; " + key("5")
        + "switch Sa -1; "
        // Row 7: "OR", the up edge a delay of 0.5 s.
        + key("Up", 2) + key("Enter") + key("Enter") + key("Up", 2) + key("Enter") + key("Up") + key("Enter")
        + key("Up") + key("Enter") + key("Up", 5) + key("Enter") + key("Esc") + png("logswedit") + key("5")
        + png("logswlist") + key("5") + key("Esc")
        + key("Esc")
        // The main screen: the tile counts while Sb is on, and stands while it is off.
        + "wait 1000; switch Sb 1; wait 1500; " + png("run1") + "wait 2000; " + png("run2") + "switch Sb -1; "
        + "wait 500; " + png("stop1") + "wait 2000; "
        + png("stop2")
        // Channel 1 from L1: off, still off within the delay, on after it, off again with Sa.
        // Watched on the Receiver Output screen (F2 of the main menu).
        + "key Menu 60; wait 400; " + key("2") + png("rxoff") + outputs("off") + "switch Sa 1; wait 200; "
        + outputs("during") + "wait 800; " + png("rxon") + outputs("on") + "switch Sa -1; wait 500; "
        + png("rxback") + outputs("back") + key("5") + key("Esc") + "wait 500; "
        + driverrun::powerOffSaving();
}

}  // namespace

TEST(TimersLogicSwitchesEndToEnd, ATimerAndL1SetUpByKeysRunAndAreKept)
{
    DriverRun run("en", nullptr, fullScript(), seedModel);
    run.keepForReview("timerslogsw",
                      {"timers.png", "added.png", "editor.png", "picker.png", "timer.png", "list.png",
                       "logsw.png", "logswedit.png", "logswlist.png", "run1.png", "run2.png", "stop1.png",
                       "stop2.png", "rxoff.png", "rxon.png", "rxback.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    // The timers' screens, the picker and the edited timer's rows; the logical switches' list and
    // L1 with its input, condition and delay.
    const driverrun::Reference reference("en");
    for (const char* shot : {"timers.png", "added.png", "list.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_TIMERS)) << shot;
    EXPECT_TRUE(showsTitle(run.frame("editor.png"), MSG_TIMER_DETAIL));
    EXPECT_TRUE(showsTitle(run.frame("picker.png"), MSG_SELECT_INPUT_CONTROL));
    EXPECT_TRUE(showsTitle(run.frame("timer.png"), MSG_TIMER_DETAIL));
    EXPECT_TRUE(showsRow(run.frame("timer.png"), MSG_LABEL, "Ab", BODY));
    EXPECT_TRUE(showsRow(run.frame("timer.png"), MSG_SWITCH, "Sb", BODY));
    for (const char* shot : {"logsw.png", "logswedit.png", "logswlist.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_LOGICAL_SWITCHES)) << shot;
    const std::string delay = std::string("0.5") + screentext::text(MSG_SECONDS);
    EXPECT_TRUE(showsText(run.frame("logswedit.png"), "OR", BODY));
    EXPECT_TRUE(showsText(run.frame("logswedit.png"), delay.c_str(), BODY));
    EXPECT_FALSE(showsText(run.frame("logsw.png"), "[Sa OR ..]", BODY));
    EXPECT_TRUE(showsRow(run.frame("logswlist.png"), "L1", "[Sa OR ..]", BODY));
    // The main screen: the timer's tile counts while Sb is on and stands while it is off.
    for (const char* shot : {"run1.png", "stop1.png"})
        EXPECT_TRUE(driverrun::showsMainScreen(run.frame(shot))) << shot;
    const QRect content(0, 40, 480, 440);
    EXPECT_GT(differing(run.frame("run1.png"), run.frame("run2.png"), content), 0);
    EXPECT_EQ(differing(run.frame("stop1.png"), run.frame("stop2.png"), content), 0);

    const std::vector<int> off = readOutputs(run, "off");
    const std::vector<int> during = readOutputs(run, "during");
    const std::vector<int> on = readOutputs(run, "on");
    const std::vector<int> back = readOutputs(run, "back");
    ASSERT_FALSE(off.empty());
    ASSERT_EQ(back.size(), off.size());
    EXPECT_EQ(off[0], -4000);
    EXPECT_EQ(during[0], off[0]);
    EXPECT_EQ(on[0], 4000);
    EXPECT_EQ(back, off);
    // The screen shows the published values: channel 1's bar (top left) moves, no other row does.
    for (const char* shot : {"rxoff.png", "rxon.png", "rxback.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_RECEIVER_OUTPUT)) << shot;
    const QRect channel1(0, 112, 240, 26);
    EXPECT_GT(differing(run.frame("rxoff.png"), run.frame("rxon.png"), channel1), 100);
    EXPECT_EQ(differing(run.frame("rxoff.png"), run.frame("rxon.png"), QRect(0, 140, 480, 280)), 0);
    EXPECT_EQ(differing(run.frame("rxoff.png"), run.frame("rxon.png"), QRect(240, 112, 240, 26)), 0);
    // With Sa off again the screen is as it was before.
    EXPECT_EQ(differing(run.frame("rxoff.png"), run.frame("rxback.png"), QRect(0, 112, 480, 308)), 0);

    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    const QByteArray placed = driverrun::placedModel(run);
    // The entry form capitalises the first letter.
    const QRegularExpression timer(R"(\{"Type":"Timer",[^{}]*\})");
    const QRegularExpression l1(R"(\{"Type":"Log-Sw","Index":0,[^{}]*\})");
    const QString keptText = QString::fromUtf8(kept);
    const QString timerRecord = timer.match(keptText).captured(0);
    const QString l1Record = l1.match(keptText).captured(0);
    EXPECT_TRUE(timerRecord.contains(R"("Label":"Ab")")) << timerRecord.toStdString();
    EXPECT_TRUE(timerRecord.contains(R"("Init-Time":60000,"Dest-Time":0,"Tim-Type":0,"Report-Type":0,)"));
    for (const char* member : {R"("Enabled":1)", R"("Log-Type":2)", R"("Up-Time":5)", R"("Up-Type":1)"})
        EXPECT_TRUE(l1Record.contains(member)) << member << " in " << l1Record.toStdString();
    EXPECT_FALSE(timer.match(QString::fromUtf8(placed)).hasMatch());
    // The new timer's main-screen tile (item type 1, the timer's id).
    const QRegularExpression tile(R"(\{"Type":"Telemetry","Flight-Mode":0,"Item-Type":1,"ID":1,[^{}]*\})");
    EXPECT_TRUE(tile.match(keptText).hasMatch());
    EXPECT_TRUE(timerRecord.contains(R"("ID":1,)"));
    // Everything else as placed, but for the run's own values.
    auto masked = [&](QString text) {
        text.replace(timer, "").replace(tile, "").replace(l1, "#");
        for (const char* key : {"Model-Time2"})
            text.replace(QRegularExpression(QStringLiteral("(\"%1\":)[-0-9]+").arg(key)), "\\1#");
        return text;
    };
    driverrun::expectSameText(masked(keptText), masked(QString::fromUtf8(placed)));
}

}  // namespace test_timers_logicswitches_endtoend
