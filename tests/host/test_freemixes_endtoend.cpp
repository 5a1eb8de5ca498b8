// The free mixes end to end through orva-hostdriver on emulated time, over a seed whose aeroplane
// has two aileron servos, elevator and a flap on P1, two flight modes (the second on Sa) and one
// common mix from the elevator to the flap with a gyro curve (kind 12). After the start-up
// question: Menu, Fine Tuning, Free Mixes; F2 adds a mix from the flap to the ailerons through
// the pickers with a Master Value of 50 %, "Advanced" opens its settings: the mix switch Sb
// assigned in the switch picker by moving Sb, a source delay of 1.0 s, the second aileron's
// output at 50 %, the master link on, and F4 picks the "x > 0" curve in the mix curve editor.
// Back in the list: F1 copies the new mix, F3 deletes the copy (Yes), the new mix is made
// separate, and in the second flight mode (Sa) its intensity goes to 30. The first mix's curve
// editor opens locked. P1 then moves the aileron channels by the intensity, the output and the
// curve, only while Sb is on, later by the delay. After power-off the kept model file holds the
// edits in "Mixes-Main" and the "Mix" records and equals the placed file everywhere else.
//
// Reviewers rerun it by hand with the script of fullScript() over a seed made by seedModel.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/config.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <cstdlib>
#include <string>
#include <vector>

namespace test_freemixes_endtoend {

namespace {

using driverrun::key;
using driverrun::outputs;
using driverrun::png;
using driverrun::readOutputs;

using driverrun::DriverRun;

constexpr int SA = 8;              // control index of the switch Sa
constexpr int AIL1 = 0, AIL2 = 1;  // channels, 0-based
constexpr int INTENSITY = 50;
constexpr int SECOND_INTENSITY = 30;
constexpr int DELAY = 10;    // tenths of a second
constexpr int OUTPUT2 = 50;  // percent

bool seedModel(const QString& seed)
{
    return driverrun::seedStartUpModel(seed, [](Model& m) {
        m.modelType = MODEL_AERO;
        m.wingType = 2;  // two ailerons, one flap
        m.tailType = 0;
        const std::pair<int16_t, const char*> functions[]
            = {{FUNC_AILERON, "Aileron"}, {FUNC_ELEVATOR, "Elevator"}, {FUNC_FLAP, "Flap"}};
        for (const auto& [code, label] : functions) {
            ModelFunction f = driverrun::namedFunction(code, label);
            if (code == FUNC_FLAP)
                f.control.setProportionalFunc(0, 1);  // P1
            m.addFunction(f);
        }
        m.servos.data[AIL1].servoCode = SERVO_AIL_FIRST;
        m.servos.data[AIL2].servoCode = SERVO_AIL_FIRST + 1;
        m.servos.data[2].servoCode = SERVO_ELE_FIRST;
        m.servos.data[3].servoCode = SERVO_FLP_FIRST;
        FlightMode second(m.flightModes[0]);
        second.label.assign("Second");
        second.sw.setSwitchFunc(SA, config.control.items[SA].id, 4000);
        m.addFlightMode(second);
        FunctionMix gyro;
        gyro.intensity = 20;
        gyro.curveType = CURVE_GYRO;
        m.addMix(gyro, FUNC_ELEVATOR, FUNC_FLAP, true);
    });
}

// Fine Tuning, Free Mixes (the ninth row of this aeroplane's fine tuning).
const QString OPEN_LIST = driverrun::openFineTuning(8);

QString fullScript()
{
    return driverrun::pastStartUp() + OPEN_LIST
        + png("list")
        // F2: From the flap (entry 3), To the ailerons (entry 1), Master Value 50 %, "Advanced".
        + key("2") + key("Enter") + key("Up", 3) + key("Enter") + key("Up") + key("Enter") + key("Up")
        + key("Enter") + key("Up") + key("Enter") + key("Up", INTENSITY) + key("Enter") + png("add")
        + key("Up")
        + key("Enter")
        // The settings: the switch picker with Sb moved, Ok.
        + key("Up") + key("Enter") + key("Up") + key("Enter") + "switch Sb 1; wait 300; " + key("5")
        + key("Esc")
        // The delay row: the source's positive side to 1.0 s.
        + key("Up") + key("Enter") + key("Up") + key("Enter") + key("Up", DELAY) + key("Enter")
        + key("Esc")
        // The positive outputs: S2 to 50 %.
        + key("Up") + key("Enter") + key("Up") + key("Enter") + key("Down", 100 - OUTPUT2) + key("Enter")
        + key("Esc")
        // The master link on.
        + key("Up", 3) + key("Enter")
        + png("settings")
        // F4: the curve editor, "x > 0" picked (the seventh kind of the picker); back twice.
        + key("4") + key("Enter") + key("Up", 6) + key("Enter") + png("curve") + key("5") + key("5")
        + png("added")
        // F1 copies the new mix; F3 deletes the copy, Yes.
        + key("1") + png("copied") + key("3") + png("question")
        + key("5")
        // The new mix separate: into its row, the scope button.
        + key("Enter") + key("Up", 3) + key("Enter") + key("Esc")
        + png("separate")
        // The second flight mode: its intensity to 30 %.
        + "switch Sa 1; wait 500; " + key("Enter") + key("Up", 2) + key("Enter")
        + key("Down", INTENSITY - SECOND_INTENSITY) + key("Enter") + key("Esc") + png("second")
        + "switch Sa -1; wait 500; "
        + png("first")
        // The first mix's settings and its curve editor, locked.
        + key("Down") + key("4") + key("4") + png("locked") + key("Esc") + key("5")
        + key("5")
        // P1 at the centre, then up: under way after 300 ms, there after the delay; Sb off; P1 down.
        + "slider chan1Slider 0; wait 2500; " + outputs("rest") + "slider chan1Slider 4096; wait 300; "
        + outputs("during") + "wait 2500; " + outputs("on") + "switch Sb -1; wait 1500; " + outputs("off")
        + "switch Sb 1; slider chan1Slider -4096; wait 2500; " + outputs("low") + driverrun::powerOffSaving();
}

// The file without its mix records and the model's running time.
QString withoutMixes(const QByteArray& file)
{
    QString text = QString::fromUtf8(file);
    text.replace(QRegularExpression(R"re(\{"Type":"(Mix|Mixes-Main)"[^{}]*\},?)re"), QStringLiteral("#"));
    text.replace(QRegularExpression(QStringLiteral("#+")), QStringLiteral("#"));
    text.replace(QRegularExpression(R"re(("Model-Time2":)[-0-9]+)re"), QStringLiteral("\\1#"));
    return text;
}

}  // namespace

TEST(FreeMixesEndToEnd, AMixAddedSetAndCopiedDrivesTheAileronsAndIsSaved)
{
    DriverRun run("en", nullptr, fullScript(), seedModel);
    const QByteArray placed = driverrun::placedModel(run);
    const char* const frames[]
        = {"list.png",     "add.png",      "settings.png", "curve.png", "added.png", "copied.png",
           "question.png", "separate.png", "second.png",   "first.png", "locked.png"};
    run.keepForReview("freemixes", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    for (const char* name : frames)
        ASSERT_FALSE(run.frame(name).isNull()) << name;
    // The list with the new mix (Flap to Aileron, 50 %), its copy in a third row, the intensity
    // of the second flight mode; the new mix's curve editor with "x>0" and the first mix's, locked
    // (no kind, no point to pick). The functions' names are the seed's.
    using screentext::showsRow;
    using screentext::showsText;
    using screentext::showsTitle;
    const driverrun::Reference reference("en");
    const QRect body(0, 80, 480, 355), thirdRow(0, 212, 480, 33);
    for (const char* shot : {"list.png", "add.png", "settings.png", "added.png", "copied.png", "separate.png",
                             "second.png", "first.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_FREE_MIXES)) << shot;
    const std::string half = "50" + std::string(screentext::text(MSG_PERCENT));
    EXPECT_FALSE(showsText(run.frame("list.png"), "Aileron", body));
    EXPECT_TRUE(showsRow(run.frame("added.png"), "Aileron", half.c_str(), body));
    EXPECT_FALSE(showsText(run.frame("added.png"), "Aileron", thirdRow));
    EXPECT_TRUE(showsRow(run.frame("copied.png"), "Aileron", half.c_str(), thirdRow));
    EXPECT_TRUE(showsText(run.frame("question.png"), MSG_REALLY_DELETE, body));
    const std::string second = std::to_string(SECOND_INTENSITY) + screentext::text(MSG_PERCENT);
    EXPECT_TRUE(showsRow(run.frame("second.png"), "Aileron", second.c_str(), body));
    EXPECT_TRUE(showsRow(run.frame("first.png"), "Aileron", half.c_str(), body));
    for (const char* shot : {"curve.png", "locked.png"})
        EXPECT_TRUE(showsTitle(run.frame(shot), MSG_MIXER_CURVE)) << shot;
    EXPECT_TRUE(showsText(run.frame("curve.png"), MSG_CURVE_X_POSITIVE, body));
    EXPECT_TRUE(showsText(run.frame("locked.png"), "Elevator", body));
    EXPECT_FALSE(showsText(run.frame("locked.png"), MSG_CURVE_X_POSITIVE, body));
    EXPECT_FALSE(showsText(run.frame("locked.png"), MSG_POINT, body));

    const std::vector<int> rest = readOutputs(run, "rest");
    const std::vector<int> during = readOutputs(run, "during");
    const std::vector<int> on = readOutputs(run, "on");
    const std::vector<int> off = readOutputs(run, "off");
    const std::vector<int> low = readOutputs(run, "low");
    for (const auto* v : {&rest, &during, &on, &off, &low})
        ASSERT_GT(v->size(), size_t(AIL2));
    std::string trace = "rest " + std::to_string(rest[AIL1]) + "/" + std::to_string(rest[AIL2]) + " during "
        + std::to_string(during[AIL1]) + " on " + std::to_string(on[AIL1]) + "/" + std::to_string(on[AIL2])
        + " off " + std::to_string(off[AIL1]) + " low " + std::to_string(low[AIL1]) + "/"
        + std::to_string(low[AIL2]);
    SCOPED_TRACE(trace);
    EXPECT_NEAR(rest[AIL1], 0, 40);
    EXPECT_NEAR(std::abs(on[AIL1]), INTENSITY * 40, 60);
    EXPECT_NEAR(std::abs(on[AIL2]), INTENSITY * OUTPUT2 * 40 / 100, 60);
    EXPECT_GT(std::abs(during[AIL1]), 40);
    EXPECT_LT(std::abs(during[AIL1]), std::abs(on[AIL1]) - 40);
    EXPECT_NEAR(off[AIL1], 0, 40);
    EXPECT_NEAR(low[AIL1], 0, 40);  // the curve passes nothing below the centre

    // The kept file: the mixes as edited, everything else as placed.
    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(withoutMixes(kept).toStdString(), withoutMixes(placed).toStdString());
    Model m(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), m));
    ASSERT_EQ(m.mixesMain.count, 2);
    EXPECT_EQ(m.mixesMain.data[0].master, FUNC_ELEVATOR);
    EXPECT_EQ(m.mixesMain.data[0].flags & MIXDEST_COMMON, MIXDEST_COMMON);
    const FunctionMixDest& added = m.mixesMain.data[1];
    EXPECT_EQ(added.master, FUNC_FLAP);
    EXPECT_EQ(added.slave, FUNC_AILERON);
    EXPECT_EQ(added.flags & MIXDEST_COMMON, 0);
    ASSERT_EQ(m.flightModeCount, 2);
    for (int f = 0; f < 2; f++) {
        SCOPED_TRACE("flight mode " + std::to_string(f));
        const FunctionMix& mix = m.flightModes[f].mixValues.data[1];
        EXPECT_EQ(mix.intensity, f == 0 ? INTENSITY : SECOND_INTENSITY);
        EXPECT_EQ(mix.delayP, DELAY);
        EXPECT_EQ(mix.sOutput[1], OUTPUT2);
        EXPECT_EQ((mix.bits & MIX_M_LINK) >> 1, 1);
        EXPECT_EQ(mix.curveType, CURVE_X_POSITIVE);
        EXPECT_TRUE(mix.sw.isAssigned());
        EXPECT_EQ(m.flightModes[f].mixValues.data[0].curveType, CURVE_GYRO);
    }
}

}  // namespace test_freemixes_endtoend
