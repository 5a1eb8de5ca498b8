// The symmetric-set screens end to end through orva-hostdriver on emulated time, one run per
// placed aeroplane, each with two flight modes (the second switched by Sa):
//   - four aileron servos and a normal tail: Flight Mode Trim (the aileron trims separate per
//     flight mode) edited with "Sym." on and off, a row cleared, its scope made common after one
//     No; then Aileron Differential: F2 opens the receiver output and Esc comes back, the up
//     travels edited with "Sym." on, the adjustment control assigned through the picker (P2),
//     its amount set and applied, and its scope made common;
//   - a V-tail, an ailevator and a delta: the tail mix's first row edited with "Sym." on.
// The outputs at full stick follow every edit: each moves exactly the servos it should. After
// power-off the kept model file equals the placed one except in the keys these screens edit.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/config.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace test_symsets_endtoend {

namespace {

using driverrun::key;
using driverrun::png;
using driverrun::readOutputs;

using driverrun::DriverRun;

constexpr int CHANNELS = 8;

// A placed aeroplane: functions aileron (P1), elevator (P3), rudder (P4) (P2 stays free for the
// differential's adjustment), servos by the codes given from channel 1 on; two flight modes, the second on
// Sa.
bool seedModel(const QString& seed, int32_t wingType, int32_t tailType,
               const std::vector<int16_t>& servoCodes)
{
    return driverrun::seedStartUpModel(seed, [&](Model& m) {
        m.modelType = MODEL_AERO;
        m.wingType = wingType;
        m.tailType = tailType;
        const int16_t controls[][2] = {{FUNC_AILERON, 0}, {FUNC_ELEVATOR, 2}, {FUNC_RUDDER, 3}};
        for (const auto& c : controls) {
            ModelFunction f;
            f.code = c[0];
            f.label.assign(c[0] == FUNC_AILERON ? "Aileron" : c[0] == FUNC_ELEVATOR ? "Elevator" : "Rudder");
            f.control = SwitchItem(true, false);
            f.control.setProportionalFunc(int8_t(c[1]), int16_t(c[1] + 1));
            if (c[0] == FUNC_AILERON)
                f.flags &= uint8_t(~FUNCTION_G_TRIM);  // the aileron trims per flight mode
            m.addFunction(f);
        }
        for (size_t i = 0; i < servoCodes.size(); i++)
            m.servos.data[i].servoCode = servoCodes[i];
        m.commonFlags = 0;  // every mix separate per flight mode
        FlightMode second(m.flightModes[0]);
        second.label.assign("Second");
        second.sw = SwitchItem(true, false);
        second.sw.setSwitchFunc(8, 9, 4000);  // Sa up
        m.addFlightMode(second);
    });
}

QString outputs(const char* name)
{
    return QStringLiteral("wait 300; outputs %DIR%/") + name + ".txt; ";
}

// From the main screen: Fine Tuning, then row `row` of its list, settled.
QString openFineTuning(int row)
{
    return driverrun::openFineTuning(row) + "wait 400; ";
}

// The channels (1-based) whose outputs differ between two files.
std::set<int> moved(const DriverRun& run, const char* a, const char* b)
{
    const std::vector<int> x = readOutputs(run, a);
    const std::vector<int> y = readOutputs(run, b);
    std::set<int> out;
    for (size_t i = 0; i < x.size() && i < y.size() && i < size_t(CHANNELS); i++)
        if (x[i] != y[i])
            out.insert(int(i) + 1);
    EXPECT_FALSE(x.empty()) << a;
    EXPECT_EQ(x.size(), y.size()) << a << " " << b;
    return out;
}

int output(const DriverRun& run, const char* name, int channel)
{
    const std::vector<int> v = readOutputs(run, name);
    return size_t(channel - 1) < v.size() ? v[size_t(channel - 1)] : 0;
}

// Expects the kept model file to be the placed one but for the keys these screens edit.
void expectOnlyEditedKeysChanged(const DriverRun& run)
{
    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    driverrun::expectSameExceptFor(
        kept, driverrun::placedModel(run),
        {"Function-Specs/0/Ph-Trim", "Function-Specs/3/Ph-Trim", "Functions/Data/0/G-Trim",
         "Flight-Modes/Data/*/ADiffPos", "Flight-Modes/Data/*/ADiffNeg", "Flight-Modes/Data/*/ADiffSwitch",
         "Type-Specific/G-ADiff", "Flight-Modes/Data/*/VTail-Delta-Ailv", "Common/Model-Time2",
         // The flight-mode switch keeps its last state, which flipping Sa changes.
         "Flight-Modes/Data/1/Switch"});
}

// Sa down (the default flight mode), full aileron and elevator.
// (The window's sliders for P1..P4 are chan1Slider, chan2Slider, chan4Slider, chan3Slider.)
const QString FULL_STICKS = "switch Sa -1; slider chan1Slider 4096; slider chan4Slider 4096; wait 300; ";

}  // namespace

TEST(SymmetricSetsEndToEnd, FlightModeTrimsAndAileronDifferentialOnFourAilerons)
{
    // Ailerons on channels 1-4, elevator 5, rudder 6; the fine-tuning rows: Flight Modes, Digital
    // Trim, Flight Mode Trim (2), Dual Rate, Function Curves, Aileron Differential (5).
    const QString script = driverrun::pastStartUp() + FULL_STICKS + outputs("base") + openFineTuning(2)
        + png("trim")
        // Aileron row (the first): S1 +5 with "Sym." on moves all four.
        + key("Enter") + key("Enter") + key("Up", 5) + key("Enter") + png("trim_sym")
        + outputs("trim_sym")
        // "Sym." off: S2 +3 alone.
        + key("1") + key("Up") + key("Enter") + key("Up", 3) + key("Enter")
        + outputs("trim_single")
        // The other flight mode keeps its own (zero) trims.
        + "switch Sa 1; wait 400; " + outputs("trim_second")
        + "switch Sa -1; wait 400; "
        // Clr, then S1 +4 (sym off) and the scope: No, then Yes (copied into the second mode).
        + key("Esc") + key("3") + outputs("trim_cleared") + key("Enter") + key("Enter") + key("Up", 4)
        + key("Enter") + key("Up", 4) + key("Enter") + png("trim_question") + key("1") + key("Enter")
        + key("5") + png("trim_common") + "switch Sa 1; wait 400; " + outputs("trim_common_second")
        + "switch Sa -1; wait 400; " + key("Esc") + key("5")
        + "wait 400; "
        // Aileron Differential: the receiver output and back; "Sym." back on.
        + key("Up", 3) + key("Enter") + png("diff") + key("2") + png("diff_servos") + key("Esc")
        + png("diff_back") + key("1")
        + outputs("diff_base")
        // The up travel of S1 -10 with "Sym." on: every up travel 90.
        + key("Up") + key("Enter") + key("Enter") + key("Down", 10) + key("Enter") + key("Esc")
        + outputs("diff_up")
        + png("diff_up")
        // The adjustment control through the picker: P2 moved; amount 20; Apply.
        + key("Down") + key("Enter") + key("Enter") + "slider chan2Slider 4096; wait 400; "
        + png("diff_picker") + key("5") + key("Up") + key("Enter") + key("Up", 20) + key("Enter")
        + png("diff_adjust") + outputs("diff_adjusting") + key("3") + png("diff_applied")
        + outputs("diff_applied")
        // The scope: common after Yes.
        + key("Up") + key("Enter") + key("5") + key("Esc") + key("5") + driverrun::powerOffSaving();
    DriverRun run("en", nullptr, script, [](const QString& seed) {
        return seedModel(seed, 4, 0, {257, 258, 259, 260, 267, 265});
    });
    run.keepForReview("symsets",
                      {"trim.png", "trim_sym.png", "trim_question.png", "trim_common.png", "diff.png",
                       "diff_servos.png", "diff_back.png", "diff_up.png", "diff_picker.png",
                       "diff_adjust.png", "diff_applied.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const std::set<int> ailerons = {1, 2, 3, 4};
    EXPECT_EQ(moved(run, "base", "trim_sym"), ailerons);
    EXPECT_EQ(moved(run, "trim_sym", "trim_single"), std::set<int>{2});
    EXPECT_EQ(moved(run, "base", "trim_second"), std::set<int>{});
    EXPECT_EQ(moved(run, "base", "trim_cleared"), std::set<int>{});
    EXPECT_EQ(moved(run, "base", "trim_common_second"), std::set<int>{1});
    // The same trim moves each aileron servo by as much (their directions may differ).
    const int step = std::abs(output(run, "trim_sym", 1) - output(run, "base", 1));
    EXPECT_GT(step, 0);
    for (int c : ailerons)
        EXPECT_EQ(std::abs(output(run, "trim_sym", c) - output(run, "base", c)), step) << c;
    // The differential moves aileron servos only.
    for (const auto& pair :
         {std::make_pair("diff_base", "diff_up"), std::make_pair("diff_up", "diff_applied")}) {
        const std::set<int> changed = moved(run, pair.first, pair.second);
        EXPECT_FALSE(changed.empty()) << pair.second;
        for (int ch : changed)
            EXPECT_TRUE(ailerons.count(ch)) << pair.second << " channel " << ch;
    }
    // The screens by their titles; the differential's travels as edited and applied (90 + 20).
    const driverrun::Reference reference("en");
    const QRect body(0, 80, 480, 355);
    for (const char* shot : {"trim.png", "trim_sym.png", "trim_common.png"})
        EXPECT_TRUE(screentext::showsTitle(run.frame(shot), MSG_FLIGHT_MODE_TRIM)) << shot;
    EXPECT_TRUE(screentext::showsText(run.frame("trim_question.png"), MSG_APPLY_CHANGES, body));
    for (const char* shot :
         {"diff.png", "diff_back.png", "diff_up.png", "diff_adjust.png", "diff_applied.png"})
        EXPECT_TRUE(screentext::showsTitle(run.frame(shot), MSG_AILERON_DIFFERENTIAL)) << shot;
    EXPECT_TRUE(screentext::showsTitle(run.frame("diff_servos.png"), MSG_RECEIVER_OUTPUT));
    EXPECT_TRUE(screentext::showsTitle(run.frame("diff_picker.png"), MSG_SELECT_INPUT_CONTROL));
    const std::string percent = screentext::text(MSG_PERCENT);
    EXPECT_TRUE(screentext::showsRow(run.frame("diff_up.png"), MSG_UP, ("90" + percent).c_str(), body));
    EXPECT_TRUE(screentext::showsText(run.frame("diff_adjust.png"), "P2", body));  // the adjustment control
    EXPECT_TRUE(screentext::showsRow(run.frame("diff_applied.png"), MSG_UP, ("110" + percent).c_str(), body));
    EXPECT_TRUE(
        screentext::showsRow(run.frame("diff_applied.png"), MSG_DOWN, ("80" + percent).c_str(), body));
    EXPECT_EQ(differing(run.frame("diff.png"), run.frame("diff_back.png"), QRect(0, 90, 480, 340)), 0);
    expectOnlyEditedKeysChanged(run);
    const QByteArray kept = driverrun::keptModel(run);
    EXPECT_TRUE(kept.contains("\"ADiffPos\":[110,110,110,110]")) << "90 + 20 applied";
    EXPECT_TRUE(kept.contains("\"ADiffNeg\":[80,80,80,80]"));
}

TEST(SymmetricSetsEndToEnd, TailMixesMoveTheirTwoServosTogether)
{
    struct Case {
        const char* name;
        LocaleMessages title;
        int32_t wingType;
        int32_t tailType;
        int menuRow;  // in the fine-tuning list
        std::vector<int16_t> servos;
        std::set<int> mixed;  // the channels the first row's edit moves
    };
    // Every mix keeps its first row lowered to 40 %.
    const char* const stored = "[40,40,50,50,50,50,50,50]";
    // Flight Modes, Digital Trim, Flight Mode Trim, Dual Rate, Function Curves, Aileron
    // Differential (with two aileron servos), then the mix.
    const Case cases[] = {
        {"vtail", MSG_VTAIL_MIX, 0, 1, 5, {257, 267, 268, 265, 266}, {2, 3, 4, 5}},
        {"ailevator", MSG_AILEVATOR, 1, 2, 6, {257, 258, 267, 268, 265}, {1, 2, 3, 4}},
        {"delta", MSG_DELTA_MIX, 1, 4, 6, {257, 258, 265}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = driverrun::pastStartUp() + FULL_STICKS + outputs("base")
            + openFineTuning(c.menuRow)
            + png("mix")
            // The first function row: S1 -10 with "Sym." on moves both columns.
            + key("Up") + key("Enter") + key("Enter") + key("Down", 10) + key("Enter") + key("Esc")
            + png("mix_edited") + outputs("mix_edited") + "switch Sa 1; wait 400; " + outputs("mix_second")
            + "switch Sa -1; wait 300; " + key("2") + key("Esc") + key("5") + driverrun::powerOffSaving();
        const std::vector<int16_t> servos = c.servos;
        DriverRun run("en", nullptr, script,
                      [&](const QString& seed) { return seedModel(seed, c.wingType, c.tailType, servos); });
        const std::string prefix = std::string("symsets_") + c.name;
        run.keepForReview(prefix.c_str(), {"mix.png", "mix_edited.png"});
        ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
        // The mix's screen; the first row's two values from 50 % to 40 %.
        const driverrun::Reference reference("en");
        const std::string edited = "40" + std::string(screentext::text(MSG_PERCENT));
        EXPECT_TRUE(screentext::showsTitle(run.frame("mix.png"), c.title));
        EXPECT_TRUE(screentext::showsTitle(run.frame("mix_edited.png"), c.title));
        EXPECT_FALSE(screentext::showsText(run.frame("mix.png"), edited.c_str(), QRect(0, 80, 480, 355)));
        EXPECT_TRUE(
            screentext::showsText(run.frame("mix_edited.png"), edited.c_str(), QRect(0, 80, 480, 355)));
        const std::set<int> changed = moved(run, "base", "mix_edited");
        EXPECT_FALSE(changed.empty());
        for (int ch : changed)
            EXPECT_TRUE(c.mixed.count(ch)) << ch;
        EXPECT_EQ(moved(run, "base", "mix_second"), std::set<int>{});
        expectOnlyEditedKeysChanged(run);
        const QByteArray kept = driverrun::keptModel(run);
        EXPECT_TRUE(kept.contains(QByteArray("\"VTail-Delta-Ailv\":") + stored));
    }
}

}  // namespace test_symsets_endtoend
