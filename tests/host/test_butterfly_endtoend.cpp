// The butterfly's three sub-screens, and the dialogs that came with them, end to end through
// orva-hostdriver on emulated time.
//
// An aeroplane with two ailerons, four flaps and two elevators and a butterfly mix placed by the
// model's writer. Through Menu, Fine Tuning, Butterfly the brake control becomes P5. On "Tuning"
// the adjust control becomes P6 and the differential, aileron and elevator amounts are set. On
// "Ailerons/Flaps Adjustment" the grey live values follow P6 (at its low end the amounts count
// negative, at its high end positive); the first aileron moves by -10 with "Sym." on, so the whole
// row moves, and "Apply" with P6 at its high end folds the amounts in and clears them. On
// "Elevator Adjustment" "Sym." goes off and only S1 moves. With the brake deployed the flap
// channels move twice as far as the aileron channels, as the folded mix says.
//
// The same aeroplane: on Digital Trim the first trim is stepped twice, stored to the trim memory
// through its settings (F4) and made separate through its scope button; on Servo Setup F1 (with a
// balance point selected) chooses the receiver's voltage for the clock panel.
//
// After each power-off the kept model equals the placed one but for the members the screens own,
// member by member. Reviewers rerun a test by hand with its script (butterflyScript, trimScript,
// clockScript) over a seed made by seedModel.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "model/config.h"
#include "runtime/displayeditem.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace test_butterfly_endtoend {

namespace {

using driverrun::DriverRun;
using driverrun::key;
using driverrun::outputs;
using driverrun::png;
using driverrun::readOutputs;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

const QRect BODY(0, 80, 480, 355);
constexpr int WING_TWO_AILERONS_FOUR_FLAPS = 5;
constexpr int TAIL_TWO_ELEVATORS = 2;  // its mix row comes before Butterfly in Fine Tuning
constexpr int BUTTERFLY_ROW = 7;

bool seedModel(const QString& seed)
{
    return driverrun::seedStartUpModel(seed, [](Model& m) {
        m.modelType = MODEL_AERO;
        m.wingType = WING_TWO_AILERONS_FOUR_FLAPS;
        m.tailType = TAIL_TWO_ELEVATORS;
        for (auto [code, name] : {std::pair{FUNC_AILERON, "Aileron"}, std::pair{FUNC_ELEVATOR, "Elevator"},
                                  std::pair{FUNC_FLAP, "Flap"}}) {
            ModelFunction f = driverrun::namedFunction(int16_t(code), name);
            m.addFunction(f);
        }
        // Outputs 1, 2: the ailerons; 3, 4: the first two flaps.
        const int16_t servos[4] = {257, 258, 261, 262};
        for (int i = 0; i < m.servos.count; i++)
            m.servos.data[i].servoCode = i < 4 ? servos[i] : int16_t(0);
        FlightMode& fm = m.flightModes[0];
        for (int i : {0, 1})
            fm.brakeMix[i] = -60;  // ailerons up
        for (int i : {4, 5, 6, 7})
            fm.brakeMix[i] = 80;  // flaps down
        for (int i : {8, 9})
            fm.brakeMix[i] = 20;  // elevators
        fm.trims[0] = TrimParams();
        fm.trims[0].function = FUNC_AILERON;
        fm.trims[0].step = 2;
    });
}

// A control picked in the open picker: the slider moved to its end and back, then Ok.
QString pick(const char* slider)
{
    return QStringLiteral("slider %1 4096; wait 300; slider %1 -4096; wait 300; ").arg(QLatin1String(slider))
        + key("5");
}

QString butterflyScript()
{
    return driverrun::pastStartUp() + "slider chan5Slider -4096; slider chan6Slider -4096; wait 300; "
        + outputs("brakeoff") + driverrun::openFineTuning(BUTTERFLY_ROW)
        + png("butterfly")
        // The control row is focused first: into it, the picker on the control box.
        + key("Enter") + key("Enter") + pick("chan5Slider")
        + key("Esc")
        // Tuning, the third link (Up steps to the next row). Its control row holds one editor,
        // so Enter opens the picker.
        + key("Up", 3) + key("Enter") + key("Enter")
        + pick("chan6Slider")
        // The differential +20; into the amounts row: aileron +30, elevator (the third box) +10.
        + key("Up") + key("Enter") + key("Up", 20) + key("Enter") + key("Up") + key("Enter") + key("Enter")
        + key("Up", 30) + key("Enter") + key("Up", 2) + key("Enter") + key("Up", 10) + key("Enter")
        + key("Esc")
        + png("tuning")
        // Ailerons/Flaps, the first link: live values with P6 at its low end, then its high end.
        + key("Esc") + key("Down", 2) + key("Enter") + png("surfaces_low")
        + "slider chan6Slider 4096; wait 300; "
        + png("surfaces_high")
        // S1 of the ailerons -10 with "Sym." on, out of the row, "Apply".
        + key("Enter") + key("Enter") + key("Down", 10) + key("Enter") + png("sym_edit") + key("Esc")
        + key("3")
        + png("applied")
        // Elevator, the second link: "Sym." off, S1 +5.
        + key("5") + key("Up") + key("Enter") + key("1") + key("Enter") + key("Up", 5) + key("Enter")
        + png("elevator")
        // Back to the menu, the brake deployed.
        + key("5") + key("5") + "slider chan5Slider 4096; wait 1000; " + outputs("brakeon")
        + "slider chan5Slider -4096; wait 500; " + driverrun::powerOffSaving();
}

// Digital Trim: two steps of trim 1 (trim-up button), its settings (F4), "Store highlighted to
// trim memory" confirmed; then the trim's scope button and "Separate" in the scope choice.
QString trimScript()
{
    return driverrun::pastStartUp() + driverrun::openFineTuning(1)
        + "button pushButton_13 60; wait 500; button pushButton_13 60; wait 500; " + png("trimmed") + key("4")
        + png("trim_settings") + key("Enter") + png("trim_ask") + key("5")
        + png("trim_stored")
        // Into the trim's row, its scope button (after the function box), the choice.
        + key("Enter") + key("Up") + key("Enter") + png("trim_scope") + key("Up") + key("5") + key("Esc")
        + png("trim_separate") + driverrun::powerOffSaving();
}

// Servo Setup (the model menu's seventh row): a point of the balance curve selected, F1 opens the
// clock panel's choice; "Voltage Rx" in the chooser's "System" folder.
QString clockScript()
{
    return driverrun::pastStartUp() + key("Menu") + key("Enter") + key("Up", 6) + key("Enter") + "wait 1000; "
        + key("Up", 8) + key("Enter") + key("1") + png("clock") + key("Enter") + key("Up") + key("Enter")
        + key("Up") + key("Enter") + png("clock_chosen") + key("5") + driverrun::powerOffSaving();
}

// The first trim row's value and stored cells.
const QRect TRIM_VALUE(300, 145, 85, 35);
const QRect TRIM_STORED(385, 145, 85, 35);

// The run ended well and saved every frame of `frames` (kept for review under `prefix`).
template<size_t N>
testing::AssertionResult ranAndSaved(const DriverRun& run, const char* prefix, const char* const (&frames)[N])
{
    run.keepForReview(prefix, frames);
    if (!run.error.isEmpty())
        return testing::AssertionFailure() << run.error.toStdString();
    for (const char* name : frames)
        if (run.frame(name).isNull())
            return testing::AssertionFailure() << "no frame " << name;
    return testing::AssertionSuccess();
}

std::string percent(int value)
{
    return std::to_string(value) + screentext::text(MSG_PERCENT);
}

}  // namespace

TEST(ButterflyEndToEnd, SubScreensTuneEditAndApplyTheButterfly)
{
    DriverRun run("en", nullptr, butterflyScript(), seedModel);
    const QByteArray placed = driverrun::placedModel(run);
    const char* const frames[] = {"butterfly.png", "tuning.png",  "surfaces_low.png", "surfaces_high.png",
                                  "sym_edit.png",  "applied.png", "elevator.png"};
    ASSERT_TRUE(ranAndSaved(run, "butterfly", frames));
    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsTitle(run.frame("butterfly.png"), MSG_BUTTERFLY));

    // Tuning: P6 and the four amounts as entered.
    const QImage tuning = run.frame("tuning.png");
    EXPECT_TRUE(showsTitle(tuning, MSG_TUNING));
    EXPECT_TRUE(showsRow(tuning, MSG_CONTROL, "P6", BODY));
    EXPECT_TRUE(showsRow(tuning, MSG_DIF_ADJUST, percent(20).c_str(), BODY));
    EXPECT_TRUE(showsRow(tuning, "Aileron", "Flap", BODY));
    for (int amount : {30, 10})
        EXPECT_TRUE(showsText(tuning, percent(amount).c_str(), BODY)) << amount;

    // The surfaces: the grey live values are the stored ones moved by the amount times P6.
    struct Live {
        const char* frame;
        const char* aileron;
        const char* differential;
    };
    for (const Live& c :
         {Live{"surfaces_low.png", "( -90)", "( -20)"}, Live{"surfaces_high.png", "( -30)", "(  20)"},
          Live{"sym_edit.png", "( -40)", "(  20)"}}) {
        SCOPED_TRACE(c.frame);
        const QImage frame = run.frame(c.frame);
        EXPECT_TRUE(showsTitle(frame, MSG_AILERON_FLAP_ADJUSTMENT));
        EXPECT_TRUE(showsText(frame, c.aileron, BODY));
        EXPECT_TRUE(showsText(frame, c.differential, BODY));
        EXPECT_TRUE(showsText(frame, "(    )", BODY));  // the flaps have no amount
    }
    // "Sym." on: S1's edit moved S2 with it.
    EXPECT_TRUE(showsRow(run.frame("sym_edit.png"), "Aileron", percent(-70).c_str(), BODY));
    EXPECT_FALSE(showsText(run.frame("sym_edit.png"), percent(-60).c_str(), BODY));
    // Applied: the amounts folded in at P6's high end, the live values blank.
    const QImage applied = run.frame("applied.png");
    EXPECT_TRUE(showsTitle(applied, MSG_AILERON_FLAP_ADJUSTMENT));
    EXPECT_TRUE(showsRow(applied, "Aileron", percent(-40).c_str(), BODY));
    EXPECT_TRUE(showsRow(applied, MSG_DIF_ADJUST, percent(20).c_str(), BODY));
    EXPECT_FALSE(showsText(applied, "( -30)", BODY));
    // The elevators: 20 % + 10 % folded, then S1 alone +5 with "Sym." off.
    const QImage elevator = run.frame("elevator.png");
    EXPECT_TRUE(showsTitle(elevator, MSG_ELEVATOR_ADJUSTMENT));
    EXPECT_TRUE(showsRow(elevator, "S1", percent(35).c_str(), BODY));
    EXPECT_TRUE(showsRow(elevator, "S2", percent(30).c_str(), BODY));

    // The brake as folded: ailerons -40 %, flaps 80 %, so the flap channels move twice as far as
    // the aileron channels (with the mix before Apply, -60 %, it would be 3 to 4).
    const std::vector<int> off = readOutputs(run, "brakeoff");
    const std::vector<int> on = readOutputs(run, "brakeon");
    SCOPED_TRACE("off " + ::testing::PrintToString(off) + " on " + ::testing::PrintToString(on));
    ASSERT_GE(off.size(), 4u);
    ASSERT_EQ(off.size(), on.size());
    for (int aileron : {0, 1})
        for (int flap : {2, 3}) {
            const int aileronMove = std::abs(on[aileron] - off[aileron]);
            const int flapMove = std::abs(on[flap] - off[flap]);
            EXPECT_GT(flapMove, 1000) << flap;
            EXPECT_NEAR(2 * aileronMove, flapMove, 40) << aileron << " " << flap;
        }

    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    driverrun::expectSameExceptFor(kept, placed,
                                   {"Flight-Modes/Data/0/BrakeSw", "Flight-Modes/Data/0/BrakeMix",
                                    "Flight-Modes/Data/0/BrakeDiff", "Flight-Modes/Data/0/BkAdjustSwitch"});
    Model m(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), m));
    const FlightMode& fm = m.flightModes[0];
    // The ailerons -60 -10 +30, the flaps as placed, the elevators 20 +10 (+5 on S1 alone).
    const std::pair<int, int> mix[]
        = {{0, -40}, {1, -40}, {4, 80}, {5, 80}, {6, 80}, {7, 80}, {8, 35}, {9, 30}};
    for (auto [entry, value] : mix)
        EXPECT_EQ(fm.brakeMix[entry], value) << "BrakeMix " << entry;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(fm.brakeDiff[i], i < 2 ? 20 : 0) << "BrakeDiff " << i;
        EXPECT_EQ(fm.brakeAdjust[i], 0) << "BrakeAdjust " << i;
    }
    EXPECT_TRUE(fm.brakeSwitch.isAssigned());
    EXPECT_TRUE(fm.brakeAdjustSwitch.isAssigned());
}

TEST(ButterflyEndToEnd, DigitalTrimStoresTheHighlightedTrimAndSeparatesItsScope)
{
    DriverRun run("en", nullptr, trimScript(), seedModel);
    const QByteArray placed = driverrun::placedModel(run);
    const char* const frames[] = {"trimmed.png",     "trim_settings.png", "trim_ask.png",
                                  "trim_stored.png", "trim_scope.png",    "trim_separate.png"};
    ASSERT_TRUE(ranAndSaved(run, "digitaltrim", frames));
    const driverrun::Reference reference("en");
    const std::string zero = percent(0);
    const std::string four = percent(4);
    const QImage trimmed = run.frame("trimmed.png");
    EXPECT_TRUE(showsTitle(trimmed, MSG_DIGITAL_TRIM));
    EXPECT_TRUE(showsText(trimmed, four.c_str(), TRIM_VALUE));
    EXPECT_TRUE(showsText(trimmed, zero.c_str(), TRIM_STORED));
    // The settings name the highlighted trim's function and offer all four actions.
    const QImage settings = run.frame("trim_settings.png");
    EXPECT_TRUE(showsTitle(settings, MSG_DIGITAL_TRIM));
    EXPECT_TRUE(showsText(settings, "Aileron", BODY));
    EXPECT_TRUE(showsText(settings, MSG_STORE_HIGHLIGHTED_TRIM, BODY));
    EXPECT_TRUE(showsText(settings, MSG_CLEAR_ALL_TRIMS, BODY));
    EXPECT_TRUE(showsText(run.frame("trim_ask.png"), MSG_APPLY_CHANGES));
    // Stored: the value moved into the memory.
    for (const char* shot : {"trim_stored.png", "trim_separate.png"}) {
        EXPECT_TRUE(showsText(run.frame(shot), zero.c_str(), TRIM_VALUE)) << shot;
        EXPECT_TRUE(showsText(run.frame(shot), four.c_str(), TRIM_STORED)) << shot;
    }
    const QImage scope = run.frame("trim_scope.png");
    EXPECT_TRUE(showsTitle(scope, MSG_SELECT_OPTION));
    EXPECT_TRUE(showsText(scope, MSG_SEPARATE, BODY));

    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    driverrun::expectSameExceptFor(kept, placed,
                                   {"Flight-Modes/Data/0/DigiTrim/0/Stored", "Common/G-Trims/0"});
    Model m(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), m));
    EXPECT_EQ(m.flightModes[0].trims[0].value, 0);
    EXPECT_EQ(m.flightModes[0].trims[0].stored, 4);
    EXPECT_EQ(m.gTrims[0], 0);
}

TEST(ButterflyEndToEnd, ServoSetUpChoosesTheClockPanelsTelemetry)
{
    DriverRun run("en", nullptr, clockScript(), seedModel);
    const QByteArray placed = driverrun::placedModel(run);
    const char* const frames[] = {"clock.png", "clock_chosen.png"};
    ASSERT_TRUE(ranAndSaved(run, "servoclock", frames));
    const driverrun::Reference reference("en");
    const QImage before = run.frame("clock.png");
    const QImage chosen = run.frame("clock_chosen.png");
    for (const QImage* frame : {&before, &chosen}) {
        EXPECT_TRUE(showsTitle(*frame, MSG_SERVO_SETUP));
        EXPECT_TRUE(showsText(*frame, MSG_CLOCK_PANEL_TELEMETRY, BODY));
    }
    EXPECT_FALSE(showsText(before, MSG_VOLTAGE_RX, BODY));
    EXPECT_TRUE(showsText(chosen, MSG_VOLTAGE_RX, BODY));

    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    driverrun::expectSameExceptFor(kept, placed, {"Common/ClockType", "Common/ClockPar"});
    Model m(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), m));
    EXPECT_EQ(m.clockType, DISPLAYED_TILE);
    EXPECT_EQ(m.clockPar, 4);  // the receiver's voltage
    EXPECT_EQ(m.clockId, 0u);
}

}  // namespace test_butterfly_endtoend
