// "Flight Mode Trim" in the harness over aero models built in the test: a row per function with
// a box per servo, "Sym." on and off in both scopes, Clr, the scope question, the following of the
// active flight mode and the soft keys' styles. Keys go through the form manager.

#include "forms/formdifferential.h"
#include "forms/formflighttrim.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/row.h"
#include "keyschedule.h"
#include "runtime/localecpp.h"
#include "symsetmodel.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace test_formflighttrim {

using formharness::Harness;
using symset::AeroModel;

namespace {

using Trims = std::array<int, 2>;  // the aileron function's servo 1 and 2 trims

// The casts narrow to the int8_t the model stores; trims in these cases stay within -125 to 125,
// so nothing is lost. The row comes from AeroModel::rowOf, because a function's position depends
// on the model that was built.
void setAileronTrims(int mode, Trims t)
{
    FunctionSpec& spec = AeroModel::mode(mode).functionSpecs[unsigned(AeroModel::rowOf(FUNC_AILERON))];
    spec.phTrim[0] = int8_t(t[0]);
    spec.phTrim[1] = int8_t(t[1]);
}

// Reads the model rather than the form's boxes, and returns both servos together so that one
// comparison checks the pair.
Trims aileronTrims(int mode)
{
    const FunctionSpec& spec = AeroModel::mode(mode).functionSpecs[unsigned(AeroModel::rowOf(FUNC_AILERON))];
    return {spec.phTrim[0], spec.phTrim[1]};
}

// The scope bit sits on the model's function, not on a flight mode's spec, so one call sets it for
// every flight mode. The function's other flag bits are kept.
void setCommon(int16_t code, bool common)
{
    ModelFunction& f = config.model.functions[unsigned(AeroModel::rowOf(code))];
    f.flags = uint8_t(common ? f.flags | FUNCTION_G_TRIM : f.flags & ~FUNCTION_G_TRIM);
}

bool isCommon(int16_t code)
{
    return (config.model.functions[unsigned(AeroModel::rowOf(code))].flags & FUNCTION_G_TRIM) != 0;
}

}  // namespace

// Builds the form without running it and checks its layout for three wing types, which give one,
// two and four aileron servos.
TEST(FormFlightTrim, EachFunctionRowHasABoxPerServoAndSpacersForTheRest)
{
    struct Case {
        int32_t wingType;
        int aileronServos;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{4, 4}}) {
        SCOPED_TRACE(c.wingType);
        AeroModel f(c.wingType, 1);  // a V-tail: two elevator and two rudder servos
        FormFlightTrim form;
        // One record per model function, in the model's order; this is what lets rowOf index the
        // functions, the flight modes' specs and the form's records alike.
        ASSERT_EQ(form.records.count, config.model.functions.count);
        EXPECT_EQ(form.records[unsigned(AeroModel::rowOf(FUNC_AILERON))].servoCount, c.aileronServos);
        EXPECT_EQ(form.records[unsigned(AeroModel::rowOf(FUNC_ELEVATOR))].servoCount, 2);
        EXPECT_EQ(form.records[unsigned(AeroModel::rowOf(FUNC_GEAR))].servoCount, 0);
        // Every row keeps four servo columns and the scope button, whatever its servo count.
        for (unsigned r = 0; r < form.records.count; r++) {
            auto* row = static_cast<Row*>(form.list->children[r]);
            EXPECT_EQ(row->childCount, 6);
            EXPECT_EQ(row->columnWidths[1], 62);
            EXPECT_EQ(row->columnWidths[5], 67);
        }
        EXPECT_EQ(form.title, Locale::get(66));
        EXPECT_EQ(form.helpPage, 28);
    }
}

// Plays one edit per case and compares both flight modes with the expected trims. With Sym. on,
// the other servo moves by the same step: 10/-20 with S1 raised by 5 ends at 15/-15. With common
// scope, a symmetric edit shifts flight mode 1 from its own values (1/2 plus 3 gives 4/5), while
// an edit with Sym. off writes the shown row there.
TEST(FormFlightTrim, EditsFollowSymAndScope)
{
    struct Case {
        const char* name;
        bool symmetric;
        bool common;
        Trims start0, start1;  // flight modes 0 (shown) and 1
        // The first E enters the row and the next opens a servo box; a U between them moves on to
        // servo 2. Inside the box each U or D is one step, E accepts and X cancels.
        const char* keys;      // from the aileron row
        Trims end0, end1;
    };
    const Case cases[] = {
        {"sym on: 10/-20, S1 to 15 gives 15/-15",
         true,
         false,
         {10, -20},
         {1, 2},
         "E E UUUUU E",
         {15, -15},
         {1, 2}},
        {"sym on: the other stops at 125",
         true,
         false,
         {118, 122},
         {1, 2},
         "E E UUUUU E",
         {123, 125},
         {1, 2}},
        {"sym on: past the limit nothing moves",
         true,
         false,
         {120, 0},
         {1, 2},
         "E E UUUUUUUU E",
         {125, 5},
         {1, 2}},
        {"sym on: Esc puts back the other one the limit held",
         true,
         false,
         {118, 122},
         {1, 2},
         "E E UUUUU X",
         {118, 122},
         {1, 2}},
        {"sym on, common: each mode from its own",
         true,
         true,
         {10, -20},
         {1, 2},
         "E E UUU E",
         {13, -17},
         {4, 5}},
        {"sym off: only the edited servo", false, false, {10, -20}, {1, 2}, "E U E UU E", {10, -18}, {1, 2}},
        {"sym off, common: the row as shown",
         false,
         true,
         {10, -20},
         {1, 2},
         "E U E UU E",
         {10, -18},
         {10, -18}},
        {"sym on, common: S2 down stops at -125",
         true,
         true,
         {-100, -124},
         {0, 0},
         "E U E DDD E",
         {-101, -125},
         {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AeroModel f(1, 0);
        setAileronTrims(0, c.start0);
        setAileronTrims(1, c.start1);
        setCommon(FUNC_AILERON, c.common);
        // The setting outlives a form, so each case writes it before building its own; otherwise
        // the previous case's value would carry over.
        SymmetricDisplay = c.symmetric;
        auto* form = new FormFlightTrim();
        int shownOther = -999;
        // The probe runs after the case's keys but before X and F5 leave the row and close the
        // form, so it reads the box while the form is still open.
        playAndProbe(
            f.h, form, c.keys,
            [&] { shownOther = form->records[unsigned(AeroModel::rowOf(FUNC_AILERON))].servos[1]->value; },
            "X 5");
        EXPECT_EQ(aileronTrims(0), c.end0);
        EXPECT_EQ(aileronTrims(1), c.end1);
        // Servo 2's box has to agree with the model, also when it was moved by an edit of servo 1
        // or put back by Esc.
        EXPECT_EQ(shownOther, c.end0[1]);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// Each flight mode starts with its own nonzero trims, so a cleared pair, an untouched pair and one
// copied from the other mode can be told apart.
TEST(FormFlightTrim, ClrClearsTheFocusedRowInTheFlightModesOfItsScope)
{
    struct Case {
        const char* name;
        bool common;
        const char* keys;  // focus, F3, close
        Trims end0, end1;
        int clrStyle;  // F3 while the aileron row has the focus
    };
    const Case cases[] = {
        {"separate: the shown flight mode only", false, "3 5", {0, 0}, {30, 40}, SOFTKEY_TEXT_ALT},
        {"common: every flight mode", true, "3 5", {0, 0}, {0, 0}, SOFTKEY_TEXT_ALT},
        {"another row (a function without servos) clears nothing",
         true,
         "UUU 3 5",
         {10, 20},
         {30, 40},
         SOFTKEY_TEXT_ALT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AeroModel f(1, 0);
        setAileronTrims(0, {10, 20});
        setAileronTrims(1, {30, 40});
        setCommon(FUNC_AILERON, c.common);
        auto* form = new FormFlightTrim();
        int style = -1;
        // Samples the style at 60 ms, with the opening focus still on the aileron row; the
        // expected style is therefore the same even for the case that later moves to another row.
        f.h.onPause = [&] {
            if (f.h.now() == 60)
                style = form->softButtons[2].type;
        };
        f.h.run(form, ticksFor(schedule(f.h, c.keys)));
        EXPECT_EQ(aileronTrims(0), c.end0);
        EXPECT_EQ(aileronTrims(1), c.end1);
        EXPECT_EQ(style, c.clrStyle);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// Only the change from separate to common asks. Yes copies flight mode 0's 10/20 over flight mode
// 1's 30/40; going back to separate leaves the trims as they are.
TEST(FormFlightTrim, ScopeChangeAsksBeforeMakingCommonAndCopiesFromTheShownMode)
{
    struct Case {
        const char* name;
        int16_t code;
        bool common;
        // On the aileron row, UU passes from servo 1 over servo 2 to the scope button. After the
        // answer, X leaves the row and 5 closes the form; the gear row is never entered, so its
        // keys have no X.
        const char* keys;  // to the row's scope button, Enter, the answer (when asked), close
        bool asked;
        bool commonAfter;
        Trims aileron1;
    };
    const Case cases[] = {
        {"Yes copies the row", FUNC_AILERON, false, "E UU E 5 X 5", true, true, {10, 20}},
        {"No keeps everything", FUNC_AILERON, false, "E UU E 1 X 5", true, false, {30, 40}},
        {"Esc keeps everything", FUNC_AILERON, false, "E UU E X X 5", true, false, {30, 40}},
        {"making separate asks nothing", FUNC_AILERON, true, "E UU E X 5", false, false, {30, 40}},
        // The gear row (the fourth) has only its scope button: Enter presses it.
        {"no servos: only the bit", FUNC_GEAR, false, "UUU E 5 5", true, true, {30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AeroModel f(1, 0);
        setAileronTrims(0, {10, 20});
        setAileronTrims(1, {30, 40});
        setCommon(c.code, c.common);
        auto* form = new FormFlightTrim();
        const uint32_t opened = f.h.manager().formsOpened;
        const Image* image = nullptr;
        // Every pause overwrites the image, so the value left at the end is the icon shown after
        // the answer.
        f.h.onPause = [&] { image = form->records[unsigned(AeroModel::rowOf(c.code))].scope->image; };
        f.h.run(form, ticksFor(schedule(f.h, c.keys)));
        // The trim form itself counts as one opened form; the question adds the second.
        EXPECT_EQ(f.h.manager().formsOpened - opened, c.asked ? 2u : 1u);
        EXPECT_EQ(isCommon(c.code), c.commonAfter);
        EXPECT_EQ(image, c.commonAfter ? &Images::Global : &Images::Single);
        EXPECT_EQ(aileronTrims(1), c.aileron1);
        EXPECT_EQ(aileronTrims(0), (Trims{10, 20}));
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// Changes the active flight mode and the scope bit behind the form's back, with no key pressed, so
// only the form's own periodic refresh can bring them onto the screen.
TEST(FormFlightTrim, FollowsTheActiveFlightModeWithinATimerPeriod)
{
    AeroModel f(1, 0);
    setAileronTrims(0, {10, 20});
    setAileronTrims(1, {30, 40});
    setCommon(FUNC_AILERON, false);
    auto* form = new FormFlightTrim();
    int shown = -1;
    const Image* scope = nullptr;
    f.h.onPause = [&] {
        if (f.h.now() == 200) {
            // Moving this control makes flight mode 1 the active one, so servo 2's box has to go
            // from 20 to 40.
            setHostPosition(symset::SA, 4000);
            config.model.functions[unsigned(AeroModel::rowOf(FUNC_AILERON))].flags |= FUNCTION_G_TRIM;
        }
        // One full timer period plus 40 ms of slack, so a refresh falls between the change and
        // this reading wherever the period started.
        if (f.h.now() == 200 + FineTuningForm::TIMER_MS + 40) {
            shown = form->records[unsigned(AeroModel::rowOf(FUNC_AILERON))].servos[1]->value;
            scope = form->records[unsigned(AeroModel::rowOf(FUNC_AILERON))].scope->image;
        }
    };
    // The closing key waits until 500 ms so that both steps above happen while the form is open.
    f.h.run(form, ticksFor(schedule(f.h, "5", 500)));
    EXPECT_EQ(shown, 40);
    EXPECT_EQ(scope, &Images::Global);
    EXPECT_EQ(modelAccessErrors, 0);
}

// Sym. is shared between the two forms: F1 switches it off in the trim form, the differential
// opens with it off, and F1 there switches it on again. The test relies on it being on at the
// start.
TEST(FormFlightTrim, SymToggledHereIsFoundInTheDifferential)
{
    AeroModel f(1, 0);
    auto* trims = new FormFlightTrim();
    EXPECT_EQ(trims->softButtons[0].type, SOFTKEY_TEXT_EDIT);
    f.h.run(trims, ticksFor(schedule(f.h, "1 5")));
    EXPECT_FALSE(SymmetricDisp_Get());
    auto* diff = new FormDifferential();
    EXPECT_EQ(diff->softButtons[0].type, SOFTKEY_TEXT_ALT);
    // The harness clock runs on from the first form, so the second form's keys are scheduled from
    // the current time onwards.
    f.h.run(diff, ticksFor(schedule(f.h, "1 5", f.h.now() + 100)));
    EXPECT_TRUE(SymmetricDisp_Get());
}

}  // namespace test_formflighttrim
