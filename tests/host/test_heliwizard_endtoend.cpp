// The helicopter tuning wizard and the gyro and governor screens end to end through
// orva-hostdriver on emulated time, over a seeded helicopter: two gyro functions (the first on the
// slider P6), a governor with "Governor" on, a throttle curve common to all flight modes and a
// second flight mode on Sa. Menu, Heli Tuning: the flight-mode question (Yes: three idle modes),
// asked once; the throttle curve's question (Yes: a separate curve), the curve editor; F2, F3 and
// Menu. Gyro Settings: P6 moves the position (label and boxes follow), the gain edited, a tuning
// control picked, the gyro made global (Yes), Sa reloads. Governor Settings: value and range.
// After power-off the kept model differs from the placed one only there, and a run over the kept
// folder shows the same gains. A Spirit helicopter without a Spirit device gets the Device Explorer;
// once the explorer has added a simulated "SpiritPro" described in ./Devices, the same row opens
// its pages.
//
// Reviewers rerun it by hand with the scripts below over a seed made by seedModel.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/config.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

namespace test_heliwizard_endtoend {

namespace {

using driverrun::DriverRun;
using driverrun::key;
using driverrun::png;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

const QRect BODY(0, 80, 480, 355);
constexpr int8_t GAIN = 40;  // the first gyro's position-3 gain in the default flight mode

bool seedModel(const QString& seed, uint8_t heli)
{
    return driverrun::seedStartUpModel(seed, [heli](Model& m) {
        m.modelType = MODEL_HELI;
        m.heli = heli;
        m.swashType = 0;
        m.gyroFlags = uint8_t(GYRO_GOVERNOR);  // every scope per flight mode
        for (auto [code, name] : {std::pair{FUNC_THROTTLE, "Throttle"}, std::pair{FUNC_COLLECTIVE, "Pitch"},
                                  std::pair{FUNC_GYRO1, "Tail"}, std::pair{FUNC_GOVERNOR, "Speed"},
                                  std::pair{FUNC_GYRO2, "Main"}}) {
            ModelFunction f = driverrun::namedFunction(int16_t(code), name);
            if (code == FUNC_GYRO1)
                f.control.setProportionalFunc(5, 6);  // P6
            m.addFunction(f);
        }
        FlightMode second(m.flightModes[0]);
        second.label.assign("Hover");
        second.sw.setSwitchFunc(8, 9, 4000);  // Sa up
        m.addFlightMode(second);
        for (int fm = 0; fm < 2; fm++) {
            FlightMode& mode = m.flightModes[fm];
            for (unsigned i = 0; i < mode.functionSpecs.count; i++) {
                FunctionSpec& s = mode.functionSpecs.data[i];
                if (s.functionId == FUNC_GYRO1 || s.functionId == FUNC_GYRO2)
                    for (int b = 0; b < 6; b++)
                        s.pointsOut[b] = int8_t(GAIN - 20 * (2 - b % 3) + fm * 5);
                if (s.functionId == FUNC_GOVERNOR)
                    s.pointsOut[1] = 20;  // shown 60 %
            }
        }
    });
}

// Menu, Heli Tuning (the main menu's second row).
const QString OPEN_WIZARD = "key Menu 60; wait 400; " + key("Up") + key("Enter") + "wait 400; ";

QString wizardScript()
{
    return driverrun::pastStartUp() + OPEN_WIZARD
        + png("wizard")
        // Flight Modes: the question, Yes, the list; again: no question.
        + key("Up") + key("Enter") + png("fmquestion") + key("5") + png("fmlist") + key("Esc") + key("Enter")
        + png("fmagain")
        + key("Esc")
        // Throttle curve: the question, Yes, the editor.
        + key("Up", 2) + key("Enter") + png("thrquestion") + key("5") + png("curve")
        + key("Esc")
        // F2, F3, Menu.
        + key("2") + png("servos") + key("Esc") + key("3") + png("trainer") + key("Esc") + key("Menu")
        + png("menu")
        // Gyro Settings: P6 up selects position 3.
        + key("Up", 2) + key("Enter") + png("gyro") + "slider chan6Slider 4096; wait 400; "
        + png("position3")
        // Into the first value row: the gain +5, the tuning control (Sb through the picker), the
        // scope button made global (Yes).
        + key("Enter") + key("Enter") + key("Up", 5) + key("Enter") + key("Up") + key("Enter") + png("picker")
        + "switch Sb 1; wait 300; " + key("5") + key("Up", 2) + key("Enter") + png("global") + key("5")
        + key("Esc")
        + png("gyroedited")
        // Sa: the second flight mode, same values (global).
        + "switch Sa 1; wait 500; " + png("hover") + "switch Sa -1; wait 500; "
        + key("Esc")
        // Governor Settings: value +4, range +3.
        + key("Up") + key("Enter") + png("governor") + key("Enter") + key("Enter") + key("Up", 4)
        + key("Enter") + key("Up", 2) + key("Enter") + key("Up", 3) + key("Enter") + key("Esc")
        + png("governoredited") + key("Esc") + key("Esc") + key("Esc") + driverrun::powerOffSaving();
}

// Over a kept folder: the gyro screen again, P6 up.
QString reopenScript()
{
    return driverrun::pastStartUp() + OPEN_WIZARD + key("Up", 5) + key("Enter")
        + "slider chan6Slider 4096; wait 400; " + png("reopened");
}

}  // namespace

TEST(HeliWizardEndToEnd, QuestionsStepsGyroAndGovernorEditsReachTheModelFile)
{
    DriverRun run("en", nullptr, wizardScript(), [](const QString& seed) { return seedModel(seed, 0); });
    const char* const frames[]
        = {"wizard.png", "fmquestion.png", "fmlist.png", "fmagain.png",  "thrquestion.png",   "curve.png",
           "servos.png", "trainer.png",    "menu.png",   "gyro.png",     "position3.png",     "picker.png",
           "global.png", "gyroedited.png", "hover.png",  "governor.png", "governoredited.png"};
    run.keepForReview("heliwizard", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    for (const char* name : frames)
        ASSERT_FALSE(run.frame(name).isNull()) << name;
    const driverrun::Reference reference("en");
    const QImage wizard = run.frame("wizard.png");
    EXPECT_TRUE(showsTitle(wizard, MSG_HELI_TUNING));
    EXPECT_TRUE(showsText(wizard, MSG_FLIGHT_MODES, BODY));
    EXPECT_TRUE(showsText(run.frame("fmquestion.png"), MSG_CREATE_FLIGHT_MODES, BODY));
    EXPECT_TRUE(showsText(run.frame("fmquestion.png"), "Idle 1, Idle 2, Idle 3", BODY));
    EXPECT_TRUE(showsTitle(run.frame("fmlist.png"), MSG_FLIGHT_MODES));
    EXPECT_TRUE(showsText(run.frame("fmlist.png"), "Idle 3", BODY));
    EXPECT_TRUE(showsTitle(run.frame("fmagain.png"), MSG_FLIGHT_MODES));
    EXPECT_TRUE(showsText(run.frame("thrquestion.png"), MSG_SET_FM_INDEPENDENT, BODY));
    EXPECT_TRUE(showsTitle(run.frame("curve.png"), MSG_FUNCTION_CURVES));
    EXPECT_TRUE(showsTitle(run.frame("servos.png"), MSG_RECEIVER_OUTPUT));
    EXPECT_TRUE(showsTitle(run.frame("trainer.png"), MSG_WIRELESS_MODES_TRAINER));
    EXPECT_TRUE(showsTitle(run.frame("menu.png"), MSG_HELI_TUNING));  // no help page

    // The gyro screen: position 2 with P6 in the middle, 3 with P6 up; the boxes follow.
    const QImage gyro = run.frame("gyro.png");
    EXPECT_TRUE(showsTitle(gyro, MSG_GYRO_SETTINGS));
    EXPECT_TRUE(showsText(gyro, "Position 2", BODY));
    EXPECT_TRUE(showsText(gyro, "[Tail]", BODY));
    EXPECT_TRUE(showsText(gyro, "[Main]", BODY));
    EXPECT_TRUE(showsText(gyro, "20%", BODY));
    EXPECT_TRUE(showsText(run.frame("position3.png"), "Position 3", BODY));
    EXPECT_TRUE(showsText(run.frame("position3.png"), "40%", BODY));
    EXPECT_TRUE(showsText(run.frame("global.png"), MSG_APPLY_CHANGES, BODY));
    EXPECT_TRUE(showsText(run.frame("gyroedited.png"), "45%", BODY));
    EXPECT_TRUE(showsText(run.frame("gyroedited.png"), "Sb", BODY));
    EXPECT_TRUE(showsText(run.frame("hover.png"), "45%", BODY));  // global: the same in Hover
    EXPECT_TRUE(showsTitle(run.frame("governor.png"), MSG_GOVERNOR_SETTINGS));
    EXPECT_TRUE(showsText(run.frame("governor.png"), "60%", BODY));
    EXPECT_TRUE(showsText(run.frame("governoredited.png"), "64%", BODY));
    EXPECT_TRUE(showsText(run.frame("governoredited.png"), "3%", BODY));

    const QByteArray placed = driverrun::placedModel(run);
    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    // The placed file holds two flight modes of five function settings each: the added modes bring
    // settings 10..24 and snap rolls 2..4; the first gyro's settings (2 and 7, global) and the
    // governor's of the default mode (3) are edited.
    driverrun::expectSameExceptFor(kept, placed,
                                   {"Flight-Modes/Data/2",
                                    "Flight-Modes/Data/3",
                                    "Flight-Modes/Data/4",
                                    "Flight-Modes/Data/0/Gyro",
                                    "Flight-Modes/Data/1/Gyro",
                                    "Function-Specs/2/Points-Out",
                                    "Function-Specs/3/Points-Out",
                                    "Function-Specs/7/Points-Out",
                                    "Function-Specs/10",
                                    "Function-Specs/11",
                                    "Function-Specs/12",
                                    "Function-Specs/13",
                                    "Function-Specs/14",
                                    "Function-Specs/15",
                                    "Function-Specs/16",
                                    "Function-Specs/17",
                                    "Function-Specs/18",
                                    "Function-Specs/19",
                                    "Function-Specs/20",
                                    "Function-Specs/21",
                                    "Function-Specs/22",
                                    "Function-Specs/23",
                                    "Function-Specs/24",
                                    "SnapRolls/2",
                                    "SnapRolls/3",
                                    "SnapRolls/4",
                                    "Functions/Data/0/G-Curve",
                                    "Type-Specific/G-Gyro",
                                    "Common/Model-Time2"});
    // The governor's value 64 % and range 3 % of position 2, stored 2 * 64 - 100 and 2 * 3.
    const QJsonArray specs = QJsonDocument::fromJson(kept).object().value("Function-Specs").toArray();
    const QJsonArray governor = specs.at(3).toObject().value("Points-Out").toArray();
    ASSERT_EQ(governor.size(), 9);
    EXPECT_EQ(governor.at(1).toInt(), 28);
    EXPECT_EQ(governor.at(4).toInt(), 6);
    // The first gyro's position-3 gain 45 % in both flight modes (global).
    for (int index : {2, 7})
        EXPECT_EQ(specs.at(index).toObject().value("Points-Out").toArray().at(2).toInt(), 45) << index;

    // A run over the kept folder shows the same gain.
    DriverRun again(0, reopenScript(), run.path("kept"));
    ASSERT_TRUE(again.error.isEmpty()) << again.error.toStdString();
    EXPECT_TRUE(showsText(again.frame("reopened.png"), "45%", BODY));
}

TEST(HeliWizardEndToEnd, TheSpiritRowWithoutASpiritDeviceOpensTheDeviceExplorer)
{
    const QString script
        = driverrun::pastStartUp() + OPEN_WIZARD + png("spirit") + key("Enter") + png("explorer");
    DriverRun run("en", nullptr, script, [](const QString& seed) { return seedModel(seed, 1); });
    run.keepForReview("heliwizard", {"spirit.png", "explorer.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsText(run.frame("spirit.png"), MSG_FLYBARLESS_SPIRIT, BODY));
    EXPECT_FALSE(showsText(run.frame("spirit.png"), MSG_SWASH_MIX, BODY));
    EXPECT_TRUE(showsTitle(run.frame("explorer.png"), MSG_DEVICE_EXPLORER));
}

namespace {

// A "SpiritPro" unit in the device database and its description: one page with one row.
bool seedSpirit(const QString& seed)
{
    const char* const description = R"([
  {"Type": "Lang", "Data": ["en"], "Version": [[1, 1, 2]]},
  {"Type": "Params", "HW": 4660, "Protocol": 1, "Name": "SpiritPro", "Data": [
    {"paramId": 1, "addr": 16, "size": 1, "spec": "RW"}]},
  {"Type": "Page", "HW": 4660, "Protocol": 1, "Lang": "en", "pageId": 1, "Name": "Rotor setup", "Data": [
    {"itemType": "openRow", "items": 2},
    {"itemType": "label", "text": "Head gain", "width": 150},
    {"itemType": "int", "paramId": 1, "min": 0, "max": 100, "text": "%"}]}
])";
    return seedModel(seed, 1) && QDir().mkpath(seed + "/Devices")
        && writeFileBytes(seed + "/Devices/Devices.jsn",
                          R"([{"Name":"SpiritPro","HW":4660,"Protocol":1,"File":"SpiritPro.jsn"}])")
        && writeFileBytes(seed + "/Devices/SpiritPro.jsn", description);
}

}  // namespace

TEST(HeliWizardEndToEnd, TheSpiritRowOpensTheSpiritUnitsPagesOnceItIsListed)
{
    // No unit yet: the Spirit row opens the Device Explorer, where F1 adds the simulated unit
    // under the first receiver; back in the wizard the same row opens the unit's pages.
    const QString script = driverrun::pastStartUp() + OPEN_WIZARD + key("Enter") + png("explorer", 1000)
        + key("1") + png("picker") + key("Enter") + png("added") + key("Esc") + png("back") + key("Enter")
        + png("unitpages", 1500);
    DriverRun run("en", nullptr, script, seedSpirit);
    const char* const frames[] = {"explorer.png", "picker.png", "added.png", "back.png", "unitpages.png"};
    run.keepForReview("heliwizard", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsTitle(run.frame("explorer.png"), MSG_DEVICE_EXPLORER));
    EXPECT_TRUE(showsText(run.frame("added.png"), "SpiritPro", BODY));
    EXPECT_TRUE(showsTitle(run.frame("back.png"), MSG_HELI_TUNING));
    EXPECT_TRUE(showsText(run.frame("back.png"), MSG_FLYBARLESS_SPIRIT, BODY));
    EXPECT_TRUE(showsTitle(run.frame("unitpages.png"), "Rotor setup"));
    EXPECT_TRUE(showsRow(run.frame("unitpages.png"), "Head gain", "0%", BODY));
}

}  // namespace test_heliwizard_endtoend
