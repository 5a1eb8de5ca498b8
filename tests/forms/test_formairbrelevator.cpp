// "Elevator Adjustment" in the harness over aeroplanes built in the test: one row per elevator
// servo as a "Sym." set in both scopes, the curve kind and the locked kind 12, the grey live
// values with the adjust control, and "Apply". Keys go through the form manager.

#include "forms/formairbrelevator.h"
#include "gui/buttonbox.h"
#include "gui/curvebox.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/selectbox.h"
#include "keyschedule.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "symsetmodel.h"

#include <gtest/gtest.h>

#include <array>

namespace test_formairbrelevator {

using formharness::Harness;
using symset::AeroModel;

namespace {

constexpr int P1 = 0;
constexpr int WING = 5;
// These are tail types, not servo counts: type 0 has one elevator, type 1 has two and type 5 has
// none.
constexpr int TAIL_ONE_ELEVATOR = 0;
constexpr int TAIL_TWO_ELEVATORS = 1;
constexpr int TAIL_NO_ELEVATOR = 5;

using Three = std::array<int, 3>;  // elevator entries 8..10

// Entry 10 has no box with the tails used here. It is read all the same, so a write past the
// second elevator shows up.
Three elevators(int mode)
{
    const FlightMode& fm = AeroModel::mode(mode);
    return {fm.brakeMix[8], fm.brakeMix[9], fm.brakeMix[10]};
}

// Sets entries 8 to 10 only; the aileron and flap entries 0 to 7 stay as the model has them.
void setElevators(int mode, const Three& values)
{
    for (int k = 0; k < 3; k++)
        AeroModel::mode(mode).brakeMix[8 + k] = int16_t(values[size_t(k)]);
}

void setCommon(bool common)
{
    Model& m = config.model;
    m.commonFlags = uint8_t(common ? m.commonFlags | COMMON_G_ABRAKE : m.commonFlags & ~COMMON_G_ABRAKE);
}

}  // namespace

// The curve does not depend on the elevators: its caption has to appear even for the tail that has
// neither an S1 nor an S2 row.
TEST(FormAirbrElevator, OneRowPerElevatorServoAndTheCurveAlways)
{
    for (const auto& [tail, rows] : {std::pair{TAIL_NO_ELEVATOR, 0}, std::pair{TAIL_ONE_ELEVATOR, 1},
                                     std::pair{TAIL_TWO_ELEVATORS, 2}}) {
        SCOPED_TRACE(tail);
        AeroModel f(WING, tail);
        auto* form = new FormAirbrElevator(nullptr);
        QImage frame;
        // Taken at 200, while the form is still open; F5 follows at 300.
        f.h.onPause = [&] {
            if (f.h.now() == 200)
                frame = f.h.frame();
        };
        f.h.run(form, ticksFor(schedule(f.h, "5", 300)));
        ASSERT_FALSE(frame.isNull());
        EXPECT_TRUE(screentext::showsTitle(frame, MSG_ELEVATOR_ADJUSTMENT));
        EXPECT_TRUE(screentext::showsText(frame, MSG_CURVE_TYPE, screentext::FORM_BODY));
        // Comparing as bool checks both directions in one line: the caption is there from this row
        // count on and absent below it.
        EXPECT_EQ(bool(screentext::showsText(frame, "S1", screentext::FORM_BODY)), rows >= 1);
        EXPECT_EQ(bool(screentext::showsText(frame, "S2", screentext::FORM_BODY)), rows >= 2);
    }
}

// One Enter starts the edit, with no row to enter first. Ten U take S1 from 100 to 110; with
// "Sym." on, S2 follows from 195 and is held at 200. Entry 10 keeps its 7 or 8 in every case,
// whatever the scope.
TEST(FormAirbrElevator, AnEditMovesTheElevatorsWithSymAndWritesTheFlightModesOfTheScope)
{
    struct Case {
        const char* name;
        int tail;
        bool symmetric;
        bool common;
        Three mode0, mode1;
        // The default for the cases that keep the edit; the two Esc cases bring their own keys.
        const char* keys = "E UUUUUUUUUU E";
    };
    // S1 +10. Flight mode 0 (shown) starts at 100/195/7, flight mode 1 at 101/196/8.
    const Case cases[] = {
        {"sym on: both by +10, held at 200", TAIL_TWO_ELEVATORS, true, false, {110, 200, 7}, {101, 196, 8}},
        {"sym on, common: each flight mode from its own",
         TAIL_TWO_ELEVATORS,
         true,
         true,
         {110, 200, 7},
         {111, 200, 8}},
        {"sym off: only S1", TAIL_TWO_ELEVATORS, false, false, {110, 195, 7}, {101, 196, 8}},
        {"sym off, common: as shown everywhere",
         TAIL_TWO_ELEVATORS,
         false,
         true,
         {110, 195, 7},
         {110, 195, 8}},
        {"one servo, sym off: the second entry kept",
         TAIL_ONE_ELEVATOR,
         false,
         false,
         {110, 195, 7},
         {101, 196, 8}},
        {"one servo, sym off, common: the second entry cleared",
         TAIL_ONE_ELEVATOR,
         false,
         true,
         {110, 0, 7},
         {110, 0, 8}},
        {"sym on, Esc: S2 back from where 200 held it",
         TAIL_TWO_ELEVATORS,
         true,
         false,
         {100, 195, 7},
         {101, 196, 8},
         "E UUUUUUUUUU X"},
        {"sym on, common, Esc: every flight mode back",
         TAIL_TWO_ELEVATORS,
         true,
         true,
         {100, 195, 7},
         {101, 196, 8},
         "E UUUUUUUUUU X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AeroModel f(WING, c.tail);
        // The two flight modes start one apart, so in the common scope 111 means that flight mode
        // 1 moved from its own 101, and 110 that it took the shown value.
        setElevators(0, {100, 195, 7});
        setElevators(1, {101, 196, 8});
        setCommon(c.common);
        SymmetricDisplay = c.symmetric;
        auto* form = new FormAirbrElevator(nullptr);
        int shownS2 = -1;
        const uint32_t end = schedule(f.h, c.keys);
        f.h.onPause = [&] {
            // A tail with one elevator has no second box, hence the pointer check. shownS2 then
            // stays at -1 and is not compared below.
            if (f.h.now() == end + 100 && form->elevBoxes[1])
                shownS2 = form->elevBoxes[1]->value;
        };
        f.h.run(form, ticksFor(schedule(f.h, "5", end + 200)));
        EXPECT_EQ(elevators(0), c.mode0);
        EXPECT_EQ(elevators(1), c.mode1);
        if (c.tail == TAIL_TWO_ELEVATORS) {
            EXPECT_EQ(shownS2, c.mode0[1]);
        }
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// Two U pass S1 and S2 to the kind, Enter opens it, U goes one on and Enter stores it. The index
// in the list is not the stored number: type 8 stands at index 2, and the entry after it stores 9.
TEST(FormAirbrElevator, TheCurveKindIsStoredThroughTheEditorAndKind12StaysLocked)
{
    struct Case {
        const char* name;
        int32_t type;
        bool common;
        const char* keys;      // S1, S2, the kind: Enter, one on, Enter
        int32_t type0, type1;  // after
        int shownIndex;
    };
    // Type 2 is not in the list and shows at index 5, yet it stays 2 in the model as long as
    // nothing is chosen. For kind 12 the index is -1, and the same keys that change the other
    // kinds leave 12 in both flight modes.
    const Case cases[] = {
        {"Standard -> Constant in the shown flight mode", 0, false, "UU E U E 5", 1, 0, 0},
        {"common: into every flight mode", 0, true, "UU E U E 5", 1, 1, 0},
        {"3-point -> 5-point", 8, false, "UU E U E 5", 9, 8, 2},
        {"a kind not offered shows as the last", 2, false, "5", 2, 2, 5},
        {"kind 12: no choice, nothing stored", 12, false, "UU E U E 5", 12, 12, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AeroModel f(WING, TAIL_TWO_ELEVATORS);
        setCommon(c.common);
        for (int m = 0; m < 2; m++) {
            CurveData& curve = AeroModel::mode(m).brakeElevCurve;
            curve.type = c.type;
            // The first point also differs by one, so it tells whether the points went along with
            // the kind.
            curve.pointsOut[0] = int8_t(-10 - m);
        }
        auto* form = new FormAirbrElevator(nullptr);
        // Starts at -2 because -1 is a real result, the index expected for kind 12.
        int shownIndex = -2;
        bool curveFocusable = true;
        f.h.onPause = [&] {
            // Before the first key at 100, so this is the state in which the screen opens.
            if (f.h.now() == 60) {
                shownIndex = form->typeChoice->index;
                curveFocusable = form->curveBox->isFocusable();
            }
        };
        f.h.run(form, ticksFor(schedule(f.h, c.keys, 100)));
        EXPECT_EQ(shownIndex, c.shownIndex);
        EXPECT_EQ(curveFocusable, c.type != 12);
        const CurveData& shown = AeroModel::mode(0).brakeElevCurve;
        const CurveData& other = AeroModel::mode(1).brakeElevCurve;
        EXPECT_EQ(shown.type, c.type0);
        EXPECT_EQ(other.type, c.type1);
        // In the common scope flight mode 1 gets the curve's points as well as its kind; in the
        // separate scope its own -11 stays.
        EXPECT_EQ(other.pointsOut[0], c.common ? shown.pointsOut[0] : -11);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// P1 stands at 4000, its full deflection, so the share equals the amount: 50 takes 100 to 150 and
// -60 to -10, while 100 gives exactly 200 and 40. The number is padded to four places, hence the
// blank in "( 150)".
TEST(FormAirbrElevator, LiveValuesShowTheAdjustControlsShareAndApplyFoldsIt)
{
    struct Case {
        const char* name;
        int amount;
        const char* s1Text;
        int applyStyle;
        Three after;
    };
    // Elevators 100/-60 and P1 at its end.
    const Case cases[] = {
        {"no amount: blank brackets, nothing to apply", 0, "(    )", SOFTKEY_TEXT, {100, -60, 0}},
        {"amount 50: +50 on each, folded by Apply", 50, "( 150)", SOFTKEY_TEXT_ALT, {150, -10, 0}},
        {"amount 100: clamped at 200", 100, "( 200)", SOFTKEY_TEXT_ALT, {200, 40, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AeroModel f(WING, TAIL_TWO_ELEVATORS);
        setElevators(0, {100, -60, 0});
        config.control.items[P1].type = CONTROL_PROPORTIONAL;
        setHostPosition(P1, 4000);
        // Only the shown flight mode gets the control and an amount; slot 3 of brakeAdjust is the
        // elevator's.
        AeroModel::mode(0).brakeAdjustSwitch = proportionalControl(P1);
        AeroModel::mode(0).brakeAdjust[3] = int8_t(c.amount);
        auto* form = new FormAirbrElevator(nullptr);
        QImage frame;
        int style = -1;
        // Picture and key type date from before F3 at 400, so they show the share while it is not
        // yet folded in.
        f.h.onPause = [&] {
            if (f.h.now() == 300) {
                frame = f.h.frame();
                style = form->softButtons[2].type;
            }
        };
        f.h.run(form, ticksFor(schedule(f.h, "3 5", 400)));
        ASSERT_FALSE(frame.isNull());
        EXPECT_TRUE(screentext::showsTitle(frame, MSG_ELEVATOR_ADJUSTMENT));
        EXPECT_TRUE(screentext::showsText(frame, c.s1Text, screentext::FORM_BODY));
        EXPECT_EQ(style, c.applyStyle);
        EXPECT_EQ(elevators(0), c.after);
        // Apply clears the amount it has folded in. Left at 50 with P1 still at its end, it would
        // add another 50 to the new 150.
        EXPECT_EQ(AeroModel::mode(0).brakeAdjust[3], 0);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

}  // namespace test_formairbrelevator
