// The function curves end to end through orva-hostdriver on emulated time, over a seed whose delta
// aeroplane has ailerons, elevator and gear (the gear on P1 with a channel of its own) and two
// flight modes, the second on Sa. Through Menu, Fine Tuning, Function Curves the gear gets both
// delays, the ailerons' flight-mode delay flag is switched off (the elevator's follows), the
// ailerons' curve is made common (Yes). F4 on the gear: a 5-point curve picked through the picker,
// smoothing on, the middle point raised; Sa shows the second flight mode's curve and back; Esc
// shows the edit in the row's preview. P1 then moves the gear's channel along the edited curve,
// reaching it only after the delay. After power-off the kept model file equals the placed one
// except in the edited curve settings.
//
// Reviewers rerun it by hand with the script of fullScript() over a seed made by seedModel.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/config.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <cstdlib>
#include <string>
#include <vector>

namespace test_funccurves_endtoend {

namespace {

using driverrun::key;
using driverrun::outputs;
using driverrun::png;
using driverrun::readOutputs;

using driverrun::DriverRun;

constexpr int SA = 8;            // control index of the switch Sa
constexpr int GEAR_CHANNEL = 2;  // 0-based
constexpr int RAISED = 20;       // percent added to the middle point
constexpr int DELAY = 10;        // tenths of a second, both directions

bool seedModel(const QString& seed)
{
    return driverrun::seedStartUpModel(seed, [](Model& m) {
        m.modelType = MODEL_AERO;
        m.tailType = 4;  // delta: ailerons and elevator share their flight-mode delay flag
        const std::pair<int16_t, const char*> functions[]
            = {{FUNC_AILERON, "Aileron"}, {FUNC_ELEVATOR, "Elevator"}, {FUNC_GEAR, "Gear"}};
        for (const auto& [code, label] : functions) {
            ModelFunction f = driverrun::namedFunction(code, label);
            f.flags &= uint8_t(~FUNCTION_G_CURVE);
            if (code == FUNC_GEAR)
                f.control.setProportionalFunc(0, 1);  // P1
            m.addFunction(f);
        }
        m.servos.data[0].servoCode = SERVO_AIL_FIRST;
        m.servos.data[1].servoCode = SERVO_ELE_FIRST;
        m.servos.data[GEAR_CHANNEL].servoCode = SERVO_GEA_FIRST;
        FlightMode second(m.flightModes[0]);
        second.label.assign("Second");
        second.sw.setSwitchFunc(SA, config.control.items[SA].id, 4000);
        m.addFlightMode(second);
    });
}

// Fine Tuning, Function Curves (its fifth row).
const QString OPEN_LIST = driverrun::openFineTuning(4);

QString fullScript()
{
    return driverrun::pastStartUp() + OPEN_LIST
        + png("list")
        // Row 3, the gear: into the row (its preview), both delay boxes to 1.0 s.
        + key("Up", 2) + key("Enter") + key("Up") + key("Enter") + key("Up", DELAY) + key("Enter") + key("Up")
        + key("Enter") + key("Up", DELAY) + key("Enter")
        + key("Esc")
        // Row 1, the ailerons: the flight-mode delay flag off, then the scope common, Yes.
        + key("Down", 2) + key("Enter") + key("Up", 3) + key("Enter") + key("Up") + key("Enter")
        + png("question") + key("5") + png("edited")
        + key("Esc")
        // F4 on the gear: the picker, "5-point"; smoothing on; the middle point raised.
        + key("Up", 2) + key("4") + png("editor") + key("Enter") + png("picker") + key("Up", 3) + key("Enter")
        + key("Up") + key("Enter") + key("Up") + key("Enter", 3) + key("Up", RAISED)
        + png("raised")
        // Sa: the second flight mode's curve; back.
        + "switch Sa 1; wait 500; " + png("second") + "switch Sa -1; wait 500; "
        + png("first")
        // Esc steps back over the points, then closes the editor.
        + key("Esc", 4)
        + png("preview")
        // P1 low, then to the centre: under way after 300 ms, on the curve after the delay.
        + "slider chan1Slider -4096; wait 2500; " + outputs("low") + "slider chan1Slider 0; wait 300; "
        + outputs("during") + "wait 2500; " + outputs("centre") + "slider chan1Slider 4096; wait 2500; "
        + outputs("high") + key("5") + driverrun::powerOffSaving();
}

}  // namespace

TEST(FunctionCurvesEndToEnd, DelaysFlagsScopeAndACurveEditedThroughTheList)
{
    DriverRun run("en", nullptr, fullScript(), seedModel);
    const QByteArray placed = driverrun::placedModel(run);
    const char* const frames[] = {"list.png",   "question.png", "edited.png", "editor.png", "picker.png",
                                  "raised.png", "second.png",   "first.png",  "preview.png"};
    run.keepForReview("funccurves", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    for (const char* name : frames)
        ASSERT_FALSE(run.frame(name).isNull()) << name;
    const QRect content(0, 40, 480, 440);
    const QRect curve(190, 90, 280, 290);  // the curve box beside the left column
    EXPECT_GT(differing(run.frame("list.png"), run.frame("edited.png"), content), 50);
    EXPECT_GT(differing(run.frame("editor.png"), run.frame("raised.png"), curve), 100);
    EXPECT_GT(differing(run.frame("raised.png"), run.frame("second.png"), curve), 100);
    EXPECT_GT(differing(run.frame("second.png"), run.frame("first.png"), curve), 100);
    const QRect gearPreview(160, 212, 70, 34);  // the third row's curve picture
    EXPECT_GT(differing(run.frame("list.png"), run.frame("preview.png"), gearPreview), 20);

    // The gear's channel along the edited curve: -100 % at the low end, the raised middle point at
    // the centre (reached only after the delay), 100 % at the high end.
    const std::vector<int> low = readOutputs(run, "low");
    const std::vector<int> during = readOutputs(run, "during");
    const std::vector<int> centre = readOutputs(run, "centre");
    const std::vector<int> high = readOutputs(run, "high");
    ASSERT_GT(low.size(), size_t(GEAR_CHANNEL));
    ASSERT_GT(during.size(), size_t(GEAR_CHANNEL));
    ASSERT_GT(centre.size(), size_t(GEAR_CHANNEL));
    ASSERT_GT(high.size(), size_t(GEAR_CHANNEL));
    const int expectedCentre = RAISED * 40;
    EXPECT_NEAR(low[GEAR_CHANNEL], -4000, 40);
    EXPECT_NEAR(centre[GEAR_CHANNEL], expectedCentre, 40);
    EXPECT_NEAR(high[GEAR_CHANNEL], 4000, 40);
    EXPECT_GT(during[GEAR_CHANNEL], low[GEAR_CHANNEL] + 40);
    EXPECT_LT(during[GEAR_CHANNEL], centre[GEAR_CHANNEL] - 40);

    // The kept file: the same settings in the same order but for the curve settings.
    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    // The keys the curve screens edit; "Model-Time2" is the model's running time, which the run adds to.
    driverrun::expectSameExceptFor(
        kept, placed,
        {"Function-Specs/2/Delay-Pos", "Function-Specs/2/Delay-Neg", "Function-Specs/*/FM-Delay",
         "Function-Specs/2/SmthCrv", "Function-Specs/2/Curve-Type", "Function-Specs/2/Points-In",
         "Function-Specs/2/Points-Out", "Functions/Data/0/G-Curve", "Common/Model-Time2"});
    EXPECT_NE(kept, placed);
    EXPECT_TRUE(kept.contains(QByteArray("\"Delay-Pos\":") + QByteArray::number(DELAY)));
    EXPECT_TRUE(kept.contains(QByteArray("\"Delay-Neg\":") + QByteArray::number(DELAY)));
    EXPECT_TRUE(kept.contains("\"Curve-Type\":9"));
}

}  // namespace test_funccurves_endtoend
