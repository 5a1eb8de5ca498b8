// The sequencer and the snap roll end to end through orva-hostdriver on emulated time, over an
// aeroplane placed by the model's writer: ailerons, elevator and rudder on channels 1 to 3, a
// second flight mode on Sc, and sequencer Q1 on Sa replacing channel 6 with one point.
//
// Advanced Properties, Sequencer: the point's value and a point added and deleted by keys, F1/F2.
// Enter on "Advanced": the label "Bc" through the text entry, channel 7 through the picker,
// "Asymmetrical", "Cycling"; F3 with No, then Yes, and back on the graph screen the trigger was
// reset. Sa assigned again in the switch picker, a point added at 4.0 s / 100 %, channel 7 chosen
// again; Sa on: two frames a second apart show the cursor 50 pixels further on, and channel 7
// follows the path.
//
// Fine Tuning, Snap Roll: mode "Single" hides the master switch, the first aileron amount 50 %, its
// rising delay 1.0 s, its switch Sb through the picker; Sc shows the second flight mode's own
// amount; Global with No, then Yes. Sb on: soft key 1 shows the direction, and the three channels
// move by the amounts' ratios, half-way after a quarter of the delay. After power-off the kept model
// differs from the placed one only in the sequencers and the snap rolls.
//
// A delta aeroplane in a second run: Snap Roll from the user menu closes at once.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/config.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <string>
#include <vector>

namespace test_sequencer_snaproll_endtoend {

namespace {

using driverrun::key;
using driverrun::outputs;
using driverrun::png;
using driverrun::pngNow;
using driverrun::readOutputs;

using driverrun::DriverRun;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

const QRect BODY(0, 80, 480, 355);
const QRect MODE_ROW(0, 110, 480, 40);  // the snap roll's first row
constexpr int SA = 8;
constexpr int SC = 10;
constexpr int SEQ_CHANNEL = 6;  // channel 7, 0-based
constexpr int PATH_END = 40;    // tenths: the added point's time
constexpr int PATH_VALUE = 100;

bool seedModel(const QString& seed, int32_t tail)
{
    return driverrun::seedStartUpModel(seed, [tail](Model& m) {
        m.modelType = MODEL_AERO;
        m.wingType = 0;
        m.tailType = tail;
        for (int16_t code : {FUNC_AILERON, FUNC_ELEVATOR, FUNC_RUDDER}) {
            ModelFunction f = driverrun::namedFunction(code, FUNC_NAMES[code]);
            m.addFunction(f);
        }
        const int16_t servos[] = {SERVO_AIL_FIRST, SERVO_ELE_FIRST, SERVO_RUD_FIRST};
        for (int i = 0; i < 3; i++)
            m.servos.data[i].servoCode = servos[i];
        FlightMode second(m.flightModes[0]);
        second.label.assign("Second");
        second.sw.setSwitchFunc(SC, config.control.items[SC].id, 4000);
        m.addFlightMode(second);
        m.alarmFlags = uint8_t(m.alarmFlags & ~ALARM_G_SNAPR);
        Sequencer& s = m.sequence[0];
        s.sw.setSwitchFunc(SA, config.control.items[SA].id, 4000);
        s.override = SEQ_CHANNEL;  // channel 6
        s.insertPoint(20, 60);
        m.userMenu.append(45);
    });
}

// Menu, Advanced Properties (the third row), Sequencer (its ninth).
const QString OPEN_SEQUENCER
    = "key Menu 60; wait 400; " + key("Up", 2) + "key Enter 60; wait 400; " + key("Up", 8) + "key Enter 60; ";

QString sequencerScript()
{
    return OPEN_SEQUENCER
        + png("seq")
        // Into the switch row: the cursor to 1.5 s, the nearest point's value 60 -> 50, out.
        + key("Enter") + key("Up") + key("Enter") + key("Up", 15) + key("Enter") + key("Up") + key("Enter")
        + key("Down", 10) + key("Enter") + key("Esc")
        + png("edited")
        // F3 adds a point at the cursor; F4 deletes it again; F1 and F2: Q2 and back.
        + key("3") + png("added") + key("4") + key("1") + png("q2")
        + key("2")
        // The "Advanced" link.
        + key("Up") + key("Enter")
        + png("advanced")
        // The label: "Bc" in the text entry, Ok.
        + key("Enter") + "wait 500; " + key("Up") + key("Enter") + key("Up") + key("Enter")
        + key("5")
        // The channel: the picker, one on (channel 7), Ok.
        + key("Up") + key("Enter") + "wait 500; " + key("Up")
        + key("5")
        // Asymmetrical, then Cycling.
        + key("Up") + key("Enter") + key("Up") + key("Enter") + key("Up") + key("Enter")
        + png("advancedset")
        // F3: No, then F3: Yes.
        + key("3") + png("question") + key("1") + png("kept") + key("3") + key("5") + png("reset")
        + key("Esc")
        + png("back")
        // Sa again through the switch picker, Ok; Sa back down, the run back to rest.
        + key("Down") + key("Enter") + key("Enter") + "wait 500; switch Sa 1; wait 300; " + key("5")
        + "switch Sa -1; wait 3000; "
        // The cursor (back at 0 with the run) to 4.0 s, the value to 100 %, F3.
        + key("Up") + key("Enter") + key("Up", PATH_END) + key("Enter") + key("Up") + key("Enter")
        + key("Up", PATH_VALUE - 50) + key("Enter") + key("Esc") + key("3")
        + png("readded")
        // Channel 7 again in the advanced screen.
        + key("Up") + key("Enter") + key("Up") + key("Enter") + "wait 500; " + key("Up", SEQ_CHANNEL + 1)
        + key("5")
        + key("Esc")
        // Sa on: two frames and two output sets a second apart.
        + "wait 300; " + outputs("seqrest") + "switch Sa 1; wait 1000; " + pngNow("run1") + outputs("run1")
        + "wait 1000; " + pngNow("run2") + outputs("run2") + "switch Sa -1; wait 5000; "
        + key("5")
        // Esc twice: home, and the menus forget their rows.
        + key("Esc", 2) + "wait 500; ";
}

QString snapRollScript()
{
    // The main menu keeps its row (Advanced Properties): Fine Tuning is the one before. Its rows:
    // Flight Modes, Digital Trim, Flight Mode Trim, Dual Rate, Curves, Snap Roll.
    return "key Menu 60; wait 400; " + key("Down") + "key Enter 60; wait 400; " + key("Up", 5)
        + "key Enter 60; "
        + png("snap")
        // Mode Single.
        + key("Enter") + key("Enter") + key("Up") + key("Enter") + png("single")
        + key("Esc")
        // The first aileron amount, 100 -> 50 %.
        + key("Up") + key("Enter") + key("Enter") + key("Down", 50) + key("Enter")
        + key("Esc")
        // The first rising delay, 1.0 s.
        + key("Up", 4) + key("Enter") + key("Enter") + key("Up", 10) + key("Enter")
        + key("Esc")
        // The first direction's switch: Sb in the picker (Sb down again afterwards).
        + key("Down") + key("Enter") + key("Enter") + "wait 500; switch Sb 1; wait 300; " + key("5")
        + key("Esc")
        + "switch Sb -1; wait 500; "
        // The second flight mode shows its own amount; back to the first.
        + "switch Sc 1; wait 500; " + png("second")
        + "switch Sc -1; wait 500; "
        // Global: No, then Yes.
        + key("Down", 5) + key("Enter") + key("Up") + key("Enter") + png("globalq") + key("1") + key("Enter")
        + key("5") + key("Esc")
        + png("global")
        // Sb on: the delay is the time of the whole travel (-100..100 %), the snap uses its upper
        // half: half-way after a quarter of it, then full.
        + outputs("snaprest") + "switch Sb 1; wait 250; " + outputs("snapmid") + "wait 1500; "
        + outputs("snapon") + pngNow("snapping") + "switch Sb -1; wait 1500; " + pngNow("snapdone")
        + key("5");
}

// The vertical run of the time cursor: the longest column of text-coloured pixels in the graphs.
int cursorColumn(const QImage& frame)
{
    const QRgb text = QRgb(testgui::rgb(GetColor(COLOR_TEXT)) | 0xFF000000u);
    int best = -1, bestLength = 0;
    for (int x = 140; x < 470; x++) {
        int length = 0, run = 0;
        for (int y = 80; y < 320; y++) {
            run = frame.pixel(x, y) == text ? run + 1 : 0;
            length = std::max(length, run);
        }
        if (length > bestLength) {
            bestLength = length;
            best = x;
        }
    }
    return bestLength >= 150 ? best : -1;
}

// The path's value at t ms (from (0, 0) to the point), as the run-time computes it.
int pathValue(int ms)
{
    const int end = PATH_END * 100;
    return ms >= end ? PATH_VALUE * 40 : ms * PATH_VALUE * 40 / end;
}

}  // namespace

TEST(SequencerSnapRollEndToEnd, SequencerAndSnapRollThroughTheMenusAndTheModelFileKeepsThem)
{
    DriverRun run("en", nullptr,
                  driverrun::pastStartUp() + sequencerScript() + snapRollScript()
                      + driverrun::powerOffSaving(),
                  [](const QString& seed) { return seedModel(seed, 0); });
    const QByteArray placed = driverrun::placedModel(run);
    const char* const frames[]
        = {"seq",    "edited", "added",   "q2",      "advanced", "advancedset", "question",
           "kept",   "reset",  "back",    "readded", "run1",     "run2",        "snap",
           "single", "second", "globalq", "global",  "snapping", "snapdone"};
    std::vector<std::string> files;
    for (const char* f : frames)
        files.push_back(std::string(f) + ".png");
    std::vector<const char*> names;
    for (const std::string& f : files)
        names.push_back(f.c_str());
    run.keepForReview("seqsnap", names.data(), names.data() + names.size());
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    for (const char* name : names)
        ASSERT_FALSE(run.frame(name).isNull()) << name;
    const driverrun::Reference reference("en");

    for (const char* shot :
         {"seq.png", "edited.png", "added.png", "q2.png", "back.png", "readded.png", "run1.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_SEQUENCER)) << shot;
    EXPECT_TRUE(showsText(run.frame("seq.png"), "60%", BODY)
                || showsText(run.frame("seq.png"), MSG_SWITCH, BODY));
    // F4 then F1 moves to Q2, which has no switch of its own.
    EXPECT_TRUE(showsRow(run.frame("added.png"), MSG_SWITCH, "Sa", BODY));
    EXPECT_TRUE(showsRow(run.frame("q2.png"), MSG_SWITCH, "...", BODY));
    EXPECT_NE(run.frame("q2.png").copy(BODY), run.frame("added.png").copy(BODY));
    for (const char* shot : {"advanced.png", "advancedset.png", "kept.png", "reset.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_SEQUENCER_ADVANCED)) << shot;
    EXPECT_TRUE(showsText(run.frame("advancedset.png"), "Bc", BODY));
    EXPECT_TRUE(showsText(run.frame("advancedset.png"), MSG_ASYMMETRICAL, BODY));
    EXPECT_TRUE(showsText(run.frame("advancedset.png"), "(7)", BODY));
    EXPECT_TRUE(showsText(run.frame("question.png"), MSG_RESET_SEQUENCER));
    EXPECT_TRUE(showsText(run.frame("kept.png"), "Bc", BODY));
    EXPECT_FALSE(showsText(run.frame("reset.png"), "Bc", BODY));
    EXPECT_TRUE(showsText(run.frame("reset.png"), MSG_SYMMETRICAL, BODY));

    // The cursor follows the run: 50 pixels a second.
    const int x1 = cursorColumn(run.frame("run1.png"));
    const int x2 = cursorColumn(run.frame("run2.png"));
    ASSERT_GT(x1, 0);
    EXPECT_NEAR(x2 - x1, 50, 3);
    // Channel 7 follows the path: its value at the time the run had reached, within one step.
    const std::vector<int> rest = readOutputs(run, "seqrest");
    const std::vector<int> run1 = readOutputs(run, "run1");
    const std::vector<int> run2 = readOutputs(run, "run2");
    ASSERT_GT(run1.size(), size_t(SEQ_CHANNEL));
    ASSERT_EQ(run2.size(), run1.size());
    SCOPED_TRACE("rest " + std::to_string(rest[SEQ_CHANNEL]) + " run1 " + std::to_string(run1[SEQ_CHANNEL])
                 + " run2 " + std::to_string(run2[SEQ_CHANNEL]));
    EXPECT_NEAR(run1[SEQ_CHANNEL], pathValue(1000), 80);
    EXPECT_NEAR(run2[SEQ_CHANNEL], pathValue(2000), 80);
    EXPECT_NEAR(run2[SEQ_CHANNEL] - run1[SEQ_CHANNEL], pathValue(1000), 40);
    EXPECT_EQ(rest[SEQ_CHANNEL - 1], run2[SEQ_CHANNEL - 1]);  // channel 6 is no longer replaced

    // Snap roll: the master switch hidden in "Single", the second flight mode's own amount.
    EXPECT_TRUE(showsTitle(run.frame("snap.png"), MSG_SNAP_ROLL));
    EXPECT_TRUE(showsText(run.frame("snap.png"), MSG_SWITCH, MODE_ROW));
    EXPECT_FALSE(showsText(run.frame("single.png"), MSG_SWITCH, MODE_ROW));
    EXPECT_TRUE(showsText(run.frame("single.png"), MSG_SINGLE, MODE_ROW));
    EXPECT_TRUE(showsText(run.frame("snapdone.png"), "50%", BODY));
    EXPECT_FALSE(showsText(run.frame("second.png"), "50%", BODY));
    EXPECT_TRUE(showsText(run.frame("globalq.png"), MSG_APPLY_CHANGES));
    // Soft key 1 shows the direction while snapping, and goes back after.
    const QRect key1(0, 436, 88, 44);
    for (const char* shot : {"snapping.png", "snapdone.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_SNAP_ROLL)) << shot;
    EXPECT_NE(run.frame("snapping.png").copy(key1), run.frame("snapdone.png").copy(key1));
    // The three channels move by the amounts of direction 0 (50, -100, 100 %), half-way after a
    // quarter of the rising delay.
    const std::vector<int> off = readOutputs(run, "snaprest");
    const std::vector<int> mid = readOutputs(run, "snapmid");
    const std::vector<int> on = readOutputs(run, "snapon");
    ASSERT_GE(on.size(), 3u);
    SCOPED_TRACE("off " + ::testing::PrintToString(off) + " mid " + ::testing::PrintToString(mid) + " on "
                 + ::testing::PrintToString(on));
    const int ail = on[0] - off[0], ele = on[1] - off[1], rud = on[2] - off[2];
    EXPECT_GT(std::abs(ele), 1000);
    EXPECT_NEAR(double(ail) / ele, -0.5, 0.05);
    EXPECT_NEAR(double(rud) / ele, -1.0, 0.05);
    EXPECT_NEAR(double(mid[1] - off[1]) / ele, 0.5, 0.1);

    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    driverrun::expectSameExceptFor(kept, placed,
                                   {"Sequence", "SnapRolls", "Type-Specific/G-SnapR", "Common/Model-Time2"});
}

TEST(SequencerSnapRollEndToEnd, SnapRollOfADeltaAeroplaneClosesAtOnce)
{
    const QString script = driverrun::pastStartUp() + "key Menu 60; wait 400; key 3 60; wait 800; "
        + pngNow("usermenu") + "key Enter 60; wait 800; " + pngNow("after") + "key Esc 60; wait 300; ";
    DriverRun run("en", nullptr, script, [](const QString& seed) { return seedModel(seed, 4); });
    run.keepForReview("delta", {"usermenu.png", "after.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");
    ASSERT_FALSE(run.frame("after.png").isNull());
    const QRect list(0, 50, 480, 385);
    EXPECT_TRUE(showsText(run.frame("usermenu.png"), MSG_SNAP_ROLL, list));
    EXPECT_TRUE(showsText(run.frame("after.png"), MSG_SNAP_ROLL, list));
    EXPECT_FALSE(showsTitle(run.frame("after.png"), MSG_SNAP_ROLL));
}

}  // namespace test_sequencer_snaproll_endtoend
