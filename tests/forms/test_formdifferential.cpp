// "Aileron Differential" in the harness over aero models built in the test: its columns, the up
// and down rows as two "Sym." sets in both scopes, the adjustment and Apply, the scope question
// and the effect values drawn under the travels. Keys go through the form manager.

#include "forms/formdifferential.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/row.h"
#include "keyschedule.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "symsetmodel.h"

#include <gtest/gtest.h>

#include <array>

namespace test_formdifferential {

using formharness::Harness;
using symset::AeroModel;

namespace {

constexpr int P1 = 0;

using Pair = std::array<int, 2>;  // servo 1 and 2

// The model stores travels as int8_t, so values must stay within 127; the form's own limit of 125
// fits.
void setTravels(int mode, Pair up, Pair down)
{
    for (int k = 0; k < 2; k++) {
        AeroModel::mode(mode).aDiffPos[k] = int8_t(up[size_t(k)]);
        AeroModel::mode(mode).aDiffNeg[k] = int8_t(down[size_t(k)]);
    }
}

// Reads the model, not the form's boxes, so it can still be used after the form has closed.
Pair ups(int mode)
{
    return {AeroModel::mode(mode).aDiffPos[0], AeroModel::mode(mode).aDiffPos[1]};
}

Pair downs(int mode)
{
    return {AeroModel::mode(mode).aDiffNeg[0], AeroModel::mode(mode).aDiffNeg[1]};
}

// Changes one bit and leaves the other scope flags alone. The cast is needed because the bit
// operations yield int.
void setCommon(bool common)
{
    Model& m = config.model;
    m.commonFlags = uint8_t(common ? m.commonFlags | COMMON_G_ADIFF : m.commonFlags & ~COMMON_G_ADIFF);
}

// The adjustment control: P1 at `position`, with `amount` in both flight modes.
void setAdjustment(bool assigned, int amount, int16_t position)
{
    config.control.items[P1].type = CONTROL_PROPORTIONAL;
    setHostPosition(P1, position);
    // Both flight modes get the same control and amount. With `assigned` false the amount is still
    // stored, which gives the Apply test an amount of 20 with no control behind it.
    for (int m = 0; m < 2; m++) {
        AeroModel::mode(m).aDiffSwitch = assigned ? proportionalControl(P1) : SwitchItem();
        AeroModel::mode(m).aDiffVal = int8_t(amount);
    }
}

}  // namespace

TEST(FormDifferential, ColumnsFollowTheAileronServos)
{
    struct Case {
        int32_t wingType;
        int columns;
        int width;
    };
    for (const Case c : {Case{0, 1, 180}, Case{1, 2, 128}, Case{4, 4, 81}}) {
        SCOPED_TRACE(c.wingType);
        // The model must exist before the form, because the form settles its columns while it is
        // being constructed.
        AeroModel f(c.wingType, 0);
        FormDifferential form;
        EXPECT_EQ(form.columns, c.columns);
        auto* up = static_cast<Row*>(form.getComponent(5));
        // The row's title is child 0, so the boxes and their column widths start at index 1.
        ASSERT_EQ(up->childCount, 1 + c.columns);
        for (int k = 1; k <= c.columns; k++)
            EXPECT_EQ(up->columnWidths[k], c.width);
        EXPECT_EQ(static_cast<Row*>(form.getComponent(4))->columnWidths[1], c.width);
    }
    // None of the wing types above leads to three columns, so that width is asked for directly.
    EXPECT_EQ(FormDifferential::columnWidth(3), 100);
}

TEST(FormDifferential, UpAndDownRowsAreSeparateSymSets)
{
    // The keys show how a set moves. In "U E E UUUUUUUUUU E" the first U goes to the up row, the
    // two E enter it and open S1, ten U add 10 and E confirms: S1 goes from 100 to 110, S2 from
    // 120 to 130, held at 125. With the common scope the same step is added to each mode's own
    // values, so three steps turn 50/60 into 53/63. With Sym off, common copies the shown rows
    // instead.
    struct Case {
        const char* name;
        bool symmetric;
        bool common;
        const char* keys;  // from the adjustment row
        Pair up0, down0, up1, down1;
    };
    // Flight mode 0 (shown) starts at up 100/120, down 100/90; flight mode 1 at 50/60, 70/80.
    const Case cases[] = {
        {"sym on: S1 up +10 moves every up travel, held at 125",
         true,
         false,
         "U E E UUUUUUUUUU E",
         {110, 125},
         {100, 90},
         {50, 60},
         {70, 80}},
        {"sym on: a down edit moves the down row only",
         true,
         false,
         "UU E E DDDDD E",
         {100, 120},
         {95, 85},
         {50, 60},
         {70, 80}},
        {"sym on, common: each flight mode from its own values",
         true,
         true,
         "U E U E UUU E",
         {103, 123},
         {100, 90},
         {53, 63},
         {70, 80}},
        // Esc puts the set back as the edit found it, also a travel a limit held on the way.
        {"sym on: Esc after S2 was held at 125",
         true,
         false,
         "U E E UUUUUUUUUU X",
         {100, 120},
         {100, 90},
         {50, 60},
         {70, 80}},
        {"sym on, common: Esc in every flight mode",
         true,
         true,
         "U E E UUUUUUUUUU X",
         {100, 120},
         {100, 90},
         {50, 60},
         {70, 80}},
        {"sym off: only the edited travel",
         false,
         false,
         "U E U E DD E",
         {100, 118},
         {100, 90},
         {50, 60},
         {70, 80}},
        {"sym off, common: both rows as shown everywhere",
         false,
         true,
         "U E U E DD E",
         {100, 118},
         {100, 90},
         {100, 118},
         {100, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AeroModel f(1, 0);
        setTravels(0, {100, 120}, {100, 90});
        setTravels(1, {50, 60}, {70, 80});
        setCommon(c.common);
        // A global switch, set before the form is built and given afresh for each case so that
        // nothing carries over from the one before.
        SymmetricDisplay = c.symmetric;
        auto* form = new FormDifferential();
        Pair shownUp = {};
        const uint32_t end = schedule(f.h, c.keys);
        f.h.onPause = [&] {
            // The boxes are read 100 ms after the last editing key and 100 ms before the leaving
            // keys begin, while the form still exists. If this moment were missed, shownUp would
            // stay 0/0 and fail the comparison below.
            if (f.h.now() == end + 100)
                shownUp = {form->rowBoxes[0][0]->value, form->rowBoxes[0][1]->value};
        };
        // The leaving keys are scheduled after the pause handler is set, and their end gives the
        // length of the run. From here on only the model is read, not the form.
        f.h.run(form, ticksFor(schedule(f.h, "X 5", end + 200)));
        EXPECT_EQ(ups(0), c.up0);
        EXPECT_EQ(downs(0), c.down0);
        EXPECT_EQ(ups(1), c.up1);
        EXPECT_EQ(downs(1), c.down1);
        EXPECT_EQ(shownUp, c.up0);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// S1 up and back with S2 held at 125 on the way, confirmed, then a second edit begun before the
// screen's timer saw the first end: Esc takes back the second edit only, at every timer phase.
TEST(FormDifferential, EscOfAQuickSecondEditKeepsWhatTheFirstLeft)
{
    for (uint32_t start = 100; start < 100 + FineTuningForm::TIMER_MS; start += Harness::TICK_MS) {
        SCOPED_TRACE(start);
        AeroModel f(1, 0);
        setTravels(0, {100, 120}, {100, 90});
        SymmetricDisplay = true;
        auto* form = new FormDifferential();
        // Ten steps up bring S1 to 110 and S2 from 120 to the limit of 125; ten down bring them to
        // 100 and 115. After the confirming E a second edit adds one and Esc takes it back to
        // 100/115. A second edit still holding the first one's starting values would give 100/120.
        const uint32_t end = schedule(f.h, "U E E UUUUUUUUUU DDDDDDDDDD E E U X", start);
        f.h.run(form, ticksFor(schedule(f.h, "X 5", end + 200)));
        EXPECT_EQ(ups(0), (Pair{100, 115}));
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FormDifferential, ApplyMovesTheAdjustmentIntoTheTravels)
{
    // The shift is amount x position / 4000, cut toward zero: 15 x -2000 / 4000 = -7.5 gives -7.
    // It is added to up and taken from down, so up 100 becomes 93 and down 100 becomes 107. For
    // +20, up 120 stops at 125 and down 10 at 0. An applied amount becomes 0, so it cannot count
    // twice.
    struct Case {
        const char* name;
        bool assigned;
        int amount;
        int16_t position;
        bool common;
        Pair up0, down0, up1, down1;
        int amountAfter;
        int styleBefore;
    };
    // Flight mode 0 starts at up 100/120, down 100/10; flight mode 1 at 50/60, 70/80.
    const Case cases[] = {
        {"unassigned: nothing",
         false,
         20,
         4000,
         false,
         {100, 120},
         {100, 10},
         {50, 60},
         {70, 80},
         20,
         SOFTKEY_TEXT},
        {"amount 0: nothing",
         true,
         0,
         4000,
         false,
         {100, 120},
         {100, 10},
         {50, 60},
         {70, 80},
         0,
         SOFTKEY_TEXT},
        {"+4000 x 20: +20 up, -20 down, held in 0..125",
         true,
         20,
         4000,
         false,
         {120, 125},
         {80, 0},
         {50, 60},
         {70, 80},
         0,
         SOFTKEY_TEXT_ALT},
        {"-2000 x 15 truncates to -7",
         true,
         15,
         -2000,
         false,
         {93, 113},
         {107, 17},
         {50, 60},
         {70, 80},
         0,
         SOFTKEY_TEXT_ALT},
        {"common: the shown travels plus s everywhere",
         true,
         20,
         4000,
         true,
         {120, 125},
         {80, 0},
         {120, 125},
         {80, 0},
         0,
         SOFTKEY_TEXT_ALT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AeroModel f(1, 0);
        setTravels(0, {100, 120}, {100, 10});
        setTravels(1, {50, 60}, {70, 80});
        setCommon(c.common);
        setAdjustment(c.assigned, c.amount, c.position);
        auto* form = new FormDifferential();
        // Taken before the run, so the button's style must already be right when the form is
        // constructed.
        const int styleBefore = form->softButtons[2].type;
        int styleAfter = -1;
        // Overwritten at each pause, so the last value before the form closes remains; the form is
        // not touched after the run. It ends as SOFTKEY_TEXT in each case, as nothing is left to
        // apply.
        f.h.onPause = [&] { styleAfter = form->softButtons[2].type; };
        f.h.run(form, ticksFor(schedule(f.h, "3 5")));
        EXPECT_EQ(styleBefore, c.styleBefore);
        EXPECT_EQ(styleAfter, SOFTKEY_TEXT);
        EXPECT_EQ(ups(0), c.up0);
        EXPECT_EQ(downs(0), c.down0);
        EXPECT_EQ(ups(1), c.up1);
        EXPECT_EQ(downs(1), c.down1);
        EXPECT_EQ(AeroModel::mode(0).aDiffVal, c.amountAfter);
        EXPECT_EQ(AeroModel::mode(0).aDiffSwitch.isAssigned(), c.assigned);  // the control stays
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FormDifferential, MakingCommonCopiesTravelsControlAndAmountAfterYes)
{
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        AeroModel f(1, 0);
        setTravels(0, {100, 120}, {100, 10});
        setTravels(1, {50, 60}, {70, 80});
        setCommon(false);
        setAdjustment(true, 30, 0);
        // Flight mode 1 loses its control and amount again, so that finding them there later
        // proves the copy.
        AeroModel::mode(1).aDiffSwitch = SwitchItem();
        AeroModel::mode(1).aDiffVal = 0;
        auto* form = new FormDifferential();
        // The scope button is the adjustment row's third child.
        f.h.run(form, ticksFor(schedule(f.h, yes ? "E UU E 5 X 5" : "E UU E 1 X 5")));
        EXPECT_EQ((config.model.commonFlags & COMMON_G_ADIFF) != 0, yes);
        EXPECT_EQ(ups(1), yes ? (Pair{100, 120}) : (Pair{50, 60}));
        EXPECT_EQ(downs(1), yes ? (Pair{100, 10}) : (Pair{70, 80}));
        EXPECT_EQ(AeroModel::mode(1).aDiffSwitch.isAssigned(), yes);
        EXPECT_EQ(AeroModel::mode(1).aDiffVal, yes ? 30 : 0);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FormDifferential, EffectValuesAddTheAdjustmentAndTheButterflyShareOfItsSign)
{
    // Up shows up + adj plus a positive share, down shows down - adj plus the size of a negative
    // share. In the last case 120 + 10 + 20 = 150 is cut to 125, and 5 - 10 = -5 is raised to 0,
    // the positive share giving down nothing.
    struct Case {
        const char* name;
        int up, down, adj, share;
        int upShown, downShown;
    };
    const Case cases[] = {
        {"no adjustment, no butterfly", 100, 90, 0, 0, 100, 90},
        {"adjustment adds up, takes down", 100, 90, 10, 0, 110, 80},
        {"a positive share adds to up only", 100, 90, 0, 12, 112, 90},
        {"a negative share adds to down only", 100, 90, 0, -12, 100, 102},
        {"clamped to 0..125", 120, 5, 10, 20, 125, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormDifferential::upEffect(c.up, c.adj, c.share), c.upShown);
        EXPECT_EQ(FormDifferential::downEffect(c.down, c.adj, c.share), c.downShown);
    }
    // b = (E x F x A / 4000 + E x D) / 4000, each division truncating toward zero.
    // A is the differential's adjust amount; the elevator's beside it must not count.
    FlightMode mode;
    mode.brakeAdjust[ADJUST_DIFF] = 50;
    mode.brakeAdjust[ADJUST_ELEVATOR] = -90;
    mode.brakeDiff[0] = 30;
    mode.brakeDiff[1] = -30;
    // 4000 x 4000 x 50 / 4000 = 200000, plus 4000 x 30 = 120000, makes 320000, and / 4000 gives
    // 80. Taking the elevator's -90 by mistake would give -60.
    EXPECT_EQ(FormDifferential::butterflyShare(mode, 4000, 4000, 0), 80);
    EXPECT_EQ(FormDifferential::butterflyShare(mode, 4000, 0, 1), -30);
    EXPECT_EQ(FormDifferential::butterflyShare(mode, 2000, -4000, 0), -10);
    EXPECT_EQ(FormDifferential::butterflyShare(mode, 133, 0, 0), 0);  // 3990 / 4000
    // -3990 / 4000 must come out as 0 too; rounding downward would give -1 and move the text for a
    // control that has hardly left its centre.
    EXPECT_EQ(FormDifferential::butterflyShare(mode, -133, 0, 0), 0);
}

TEST(FormDifferential, EffectTextsFollowTheControlWithoutAKey)
{
    AeroModel f(0, 0);  // one aileron servo
    setTravels(0, {100, 100}, {90, 90});
    // The control starts at 0, so the amount of 20 has no effect yet and the first text is still
    // "(100)".
    setAdjustment(true, 20, 0);
    auto* form = new FormDifferential();
    const Font_Enum font = Font::getFont(3);
    // The up text "(NNN)" of the single column ends under its box's number.
    auto upInk = [&](const char* text) {
        const QImage frame = Harness::printInto(*form, 0, 0, 460, 375);
        const int percent = Font::getTextWidth(Font::getFont(0), "%");
        const int top = form->getComponentsTop(6);  // the spacer under the up row
        // The row's own background is sampled near the left edge, clear of the right-aligned text,
        // and the mask drops the alpha byte.
        const uint32_t background = frame.pixel(2, top + 2) & 0xFFFFFF;
        // The text is right-aligned with the box's number, so its left edge is 460 less the width
        // of "%" and its own width. A result of 0 means that the drawn ink matches exactly.
        return Harness::inkMismatch(frame, 460 - percent - Font::getTextWidth(font, text), top, text, font,
                                    0xFF777777, background);
    };
    int before = -1;
    int after = -1;
    f.h.onPause = [&] {
        if (f.h.now() == 200)
            before = upInk("(100)");
        // Only the control's position changes here, no key is pressed. At 4000 the full 20 counts,
        // and the form has until 400 to redraw 100 as 120 by itself.
        if (f.h.now() == 220)
            setHostPosition(P1, 4000);
        if (f.h.now() == 400)
            after = upInk("(120)");
    };
    f.h.run(form, ticksFor(schedule(f.h, "5", 500)));
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(modelAccessErrors, 0);
}

}  // namespace test_formdifferential
