// Dual rate and exponential end to end through orva-hostdriver on emulated time, over a seed whose
// aeroplane has two aileron servos, elevator, rudder and throttle on P1..P4 and two flight modes.
// Through Menu, Fine Tuning, Dual Rate/Exponential the ailerons' editor is opened; rates and
// expos are edited with "Sym." on and off; Sa becomes the dual-rate switch through the picker and
// is flipped (the other position edited, its expos cleared); "Symmetric DR" is turned off; the
// slider P5 becomes a proportional switch with "Prop.", is moved part way and applied; the scope is
// made common (Yes). The channel outputs at several stick positions are what the shaping formulas
// give for the values in force; after power-off the kept model file differs from the placed one
// only in the dual-rate keys.
//
// Reviewers rerun it by hand with the script of fullScript() over a seed made by seedModel.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/config.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <string>
#include <vector>

namespace test_drexpo_endtoend {

namespace {

using driverrun::key;
using driverrun::png;
using driverrun::readOutputs;

using driverrun::DriverRun;

bool seedModel(const QString& seed)
{
    return driverrun::seedStartUpModel(seed, [](Model& m) {
        m.modelType = MODEL_AERO;
        m.modelFlags |= MODEL_MOTOR_SINGLE_DIRECTION;
        for (int16_t code : {FUNC_AILERON, FUNC_ELEVATOR, FUNC_RUDDER, FUNC_THROTTLE}) {
            ModelFunction f = driverrun::namedFunction(code, FUNC_NAMES[code]);
            f.control.setProportionalFunc(int8_t(code - 1), int16_t(code));
            f.flags = uint8_t(f.flags & ~FUNCTION_G_DR);
            m.addFunction(f);
        }
        const int16_t servos[]
            = {SERVO_AIL_FIRST, SERVO_AIL_FIRST + 1, SERVO_ELE_FIRST, SERVO_RUD_FIRST, SERVO_THR_FIRST};
        for (int i = 0; i < 5; i++)
            m.servos.data[i].servoCode = servos[i];
        FlightMode second(m.flightModes[0]);
        second.label.assign("Speed");
        m.addFlightMode(second);
    });
}

// Ailerons (P1, the first slider) at each test position, the outputs saved as <prefix>_<i>.
const int STICK[] = {-3000, -1500, 2000, 3500};

QString stickOutputs(const char* prefix)
{
    QString script;
    for (size_t i = 0; i < std::size(STICK); i++)
        script += QStringLiteral("slider chan1Slider %1; wait 300; outputs %DIR%/%2_%3.txt; ")
                      .arg(STICK[i])
                      .arg(QLatin1String(prefix))
                      .arg(i);
    return script + "slider chan1Slider 0; wait 300; ";
}

// Fine Tuning, Dual Rate/Exponential (its fourth row).
const QString OPEN_LIST = driverrun::openFineTuning(3);

QString fullScript()
{
    return driverrun::pastStartUp() + OPEN_LIST
        + png("list")
        // The ailerons' editor. "Sym." on: the rate row's one editor is the positive box; +10.
        + key("Enter") + png("editor") + key("Up") + key("Enter") + key("Up", 10) + key("Enter")
        + png("symon")
        // "Sym." off: the negative expo alone, +20.
        + key("1") + key("Up") + key("Enter") + key("Enter") + key("Up", 20) + key("Enter") + key("Esc")
        + png("symoff")
        // The switch box: the picker, Sa moved, Ok.
        + key("Up") + key("Enter") + key("Enter") + "switch Sa 1; wait 300; " + png("picker") + key("5")
        + key("Esc")
        + png("switched")
        // Sa back: position 1 shows; outputs in both positions.
        + "switch Sa -1; wait 400; " + png("position1") + stickOutputs("p1") + "switch Sa 1; wait 400; "
        + png("position2")
        + stickOutputs("p2")
        // Position 2: the negative rate -20 and the positive expo +30, then Clr on the expo row.
        + key("Down", 2) + key("Enter") + key("Enter") + key("Down", 20) + key("Enter") + key("Esc")
        + key("Up") + key("Enter") + key("Up") + key("Enter") + key("Up", 30) + key("Enter") + key("Esc")
        + png("edited2") + key("3")
        + png("cleared")
        // "Symmetric DR" off (its row's one editor).
        + key("Up", 2) + key("Enter") + png("symdr")
        + stickOutputs("symdr")
        // P5 as the switch through the picker, "Prop." on, Sk part way, Apply.
        + key("Down") + key("Enter") + key("Enter") + key("4") + "slider chan5Slider 4000; wait 300; "
        + png("picker2") + key("5") + key("Up") + key("Enter") + "slider chan5Slider 1000; wait 400; "
        + png("prop") + key("Esc") + key("4")
        + png("applied")
        // Down to the title row, the scope button, Yes.
        + key("Down", 3) + key("Enter") + png("question") + key("5")
        + png("common")
        // Ok: the list again.
        + key("5") + png("listafter") + stickOutputs("final") + key("Esc") + key("Esc")
        + driverrun::powerOffSaving();
}

// The ailerons' shaped output (+-4000) at stick x for the rates and expos in force (percent).
double shaped(int x, int dn, int dp, int en, int ep)
{
    const double v = x / 4000.0;
    const double e = (v > 0 ? ep : en) / 100.0;
    const double a = std::fabs(v);
    double r = a;
    if (e > 0)
        r = e * a * a * a + (1 - e) * a;
    else if (e < 0)
        r = 1 - (-e * std::pow(1 - a, 3) + (1 + e) * (1 - a));
    return 4000 * (v > 0 ? r * dp / 100.0 : -r * dn / 100.0);
}

// The first integer array of `key` in the first settings of function 1 ("Function-Id":1).
std::vector<int> ailArray(const QByteArray& file, const char* key)
{
    const int at = file.indexOf("\"Function-Id\":1,");
    const QRegularExpression re(QStringLiteral("\"%1\":\\[([-0-9,]*)\\]").arg(QLatin1String(key)));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(file), at);
    std::vector<int> out;
    if (at >= 0 && m.hasMatch())
        for (const QString& v : m.captured(1).split(','))
            out.push_back(v.toInt());
    return out;
}

}  // namespace

TEST(DrExpoEndToEnd, EditSwitchApplyAndScopeThroughTheList)
{
    DriverRun run("en", nullptr, fullScript(), seedModel);
    const QByteArray placed = driverrun::placedModel(run);
    const char* const frames[]
        = {"list.png",      "editor.png",    "symon.png",    "symoff.png",  "picker.png",   "switched.png",
           "position1.png", "position2.png", "edited2.png",  "cleared.png", "symdr.png",    "picker2.png",
           "prop.png",      "applied.png",   "question.png", "common.png",  "listafter.png"};
    run.keepForReview("drexpo", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    for (const char* name : frames)
        ASSERT_FALSE(run.frame(name).isNull()) << name;
    const QRect content(0, 40, 480, 440);
    EXPECT_GT(differing(run.frame("editor.png"), run.frame("symon.png"), content), 50);
    EXPECT_GT(differing(run.frame("position1.png"), run.frame("position2.png"), content),
              50);  // caption, boxes
    EXPECT_GT(differing(run.frame("edited2.png"), run.frame("cleared.png"), content), 20);
    EXPECT_GT(differing(run.frame("question.png"), run.frame("common.png"), content), 100);
    EXPECT_GT(differing(run.frame("list.png"), run.frame("listafter.png"), content), 50);

    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    // Apply: the blend between the second position (80/100) and the third (100/100) where P5 stood,
    // in all three positions; the switch unassigned again; made common afterwards.
    const std::vector<int> drNeg = ailArray(kept, "DR-Neg");
    ASSERT_EQ(drNeg.size(), 3u);
    EXPECT_GT(drNeg[0], 80);
    EXPECT_LT(drNeg[0], 100);
    EXPECT_EQ(drNeg, std::vector<int>(3, drNeg[0]));
    EXPECT_EQ(ailArray(kept, "DR-Pos"), std::vector<int>(3, 100));
    EXPECT_EQ(ailArray(kept, "Expo-Neg"), std::vector<int>(3, 0));
    EXPECT_EQ(ailArray(kept, "Expo-Pos"), std::vector<int>(3, 0));
    EXPECT_EQ(kept.count("\"DR-Neg\":[" + QByteArray::number(drNeg[0]) + ","), 2);  // both flight modes
    EXPECT_TRUE(kept.contains("\"Label\":\"Ail\"") && kept.contains("\"G-DR\":1}"));

    // The channels (ailerons 1 and 2) at each stick position against the values in force: position
    // 1 (110/110, negative expo 20, "Symmetric DR": the second servo shaped from the mirrored
    // stick), position 2 (100/100), position 2 edited with "Symmetric DR" off, and the applied
    // values. The servo stage scales linearly (taken from the plain 100 % run) and adds its own
    // rounding; a few units of its mixing stay within the tolerance.
    struct Run {
        const char* prefix;
        int dn, dp, en, ep;
        bool mirrored;
    };
    const Run runs[] = {{"p1", 110, 110, 20, 0, true},
                        {"p2", 100, 100, 0, 0, true},
                        {"symdr", 80, 100, 0, 0, false},
                        {"final", drNeg[0], 100, 0, 0, false}};
    const std::vector<int> plain = readOutputs(run, "p2_3");
    ASSERT_GE(plain.size(), 2u);
    const double scale = plain[0] / double(STICK[3]);
    constexpr double TOLERANCE = 20;
    for (const Run& r : runs)
        for (size_t i = 0; i < std::size(STICK); i++) {
            SCOPED_TRACE(std::string(r.prefix) + " at " + std::to_string(STICK[i]));
            const std::vector<int> o = readOutputs(run, std::string(r.prefix) + "_" + std::to_string(i));
            ASSERT_GE(o.size(), 2u);
            const double first = scale * shaped(STICK[i], r.dn, r.dp, r.en, r.ep);
            const double second = r.mirrored ? -scale * shaped(-STICK[i], r.dn, r.dp, r.en, r.ep) : first;
            EXPECT_NEAR(o[0], first, TOLERANCE);
            EXPECT_NEAR(o[1], second, TOLERANCE);
        }
    // The switch flip changed the outputs.
    EXPECT_NE(readOutputs(run, "p1_3"), readOutputs(run, "p2_3"));

    // Apart from the dual-rate keys the kept file is the placed one.
    // "Model-Time2" is the model's running time, which the run adds to.
    driverrun::expectSameExceptFor(kept, placed,
                                   {"Function-Specs/0/DR-Neg", "Function-Specs/0/SmthDR",
                                    "Function-Specs/0/Sym", "Function-Specs/4/DR-Neg",
                                    "Function-Specs/4/SmthDR", "Function-Specs/4/Sym",
                                    "Functions/Data/0/G-DR", "Common/Model-Time2"});
}

}  // namespace test_drexpo_endtoend
