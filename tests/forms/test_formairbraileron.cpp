// "Ailerons/Flaps Adjustment" in the harness over aeroplanes built in the test: the columns that
// follow the wing servos, the aileron, differential and flap rows as "Sym." sets in both scopes,
// the grey live values with the adjust control, and "Apply". Keys go through the form manager.

#include "forms/formairbraileron.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "keyschedule.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "symsetmodel.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace test_formairbraileron {

using formharness::Harness;
using symset::AeroModel;

namespace {

// One index for the control item, its host position and the adjust switch built from it, so the
// control that is moved is the one that was assigned.
constexpr int P1 = 0;
constexpr int WING_TWO_AILERONS_FOUR_FLAPS = 5;

using Four = std::array<int, 4>;

// Reads four neighbouring brakeMix entries: first = 0 gives the ailerons, 4 the flaps, the layout
// that setEntries writes. All four are returned whatever the wing has, so one comparison also
// covers the entries without a box.
Four entries(int mode, int first)
{
    const FlightMode& fm = AeroModel::mode(mode);
    return {fm.brakeMix[first], fm.brakeMix[first + 1], fm.brakeMix[first + 2], fm.brakeMix[first + 3]};
}

Four diffs(int mode)
{
    const FlightMode& fm = AeroModel::mode(mode);
    return {fm.brakeDiff[0], fm.brakeDiff[1], fm.brakeDiff[2], fm.brakeDiff[3]};
}

// Fills all four slots of each row even if the wing has fewer servos, which lets a case leave old
// values in entries without a box. Values must fit the stored types: int16_t for the mixes, int8_t
// for the differentials.
void setEntries(int mode, const Four& ailerons, const Four& flaps, const Four& diff)
{
    FlightMode& fm = AeroModel::mode(mode);
    for (int k = 0; k < 4; k++) {
        fm.brakeMix[k] = int16_t(ailerons[size_t(k)]);
        fm.brakeMix[4 + k] = int16_t(flaps[size_t(k)]);
        fm.brakeDiff[k] = int8_t(diff[size_t(k)]);
    }
}

// Sets or clears the one scope bit and leaves the other common flags as they are.
void setCommon(bool common)
{
    Model& m = config.model;
    m.commonFlags = uint8_t(common ? m.commonFlags | COMMON_G_ABRAKE : m.commonFlags & ~COMMON_G_ABRAKE);
}

// The adjust control: P1 at `position`, with the aileron, flap and differential amounts.
void setAdjustment(bool assigned, int16_t position, int aileron, int flap, int diff)
{
    config.control.items[P1].type = CONTROL_PROPORTIONAL;
    // The position is set even when nothing is assigned, so the "no control" case shows that a
    // deflected P1 alone changes no value.
    setHostPosition(P1, position);
    for (int m = 0; m < 2; m++) {
        FlightMode& fm = AeroModel::mode(m);
        fm.brakeAdjustSwitch = assigned ? proportionalControl(P1) : SwitchItem(true, false);
        // The slots are not in argument order: 0 holds the differential amount, 1 the aileron and
        // 2 the flap.
        fm.brakeAdjust[1] = int8_t(aileron);
        fm.brakeAdjust[2] = int8_t(flap);
        fm.brakeAdjust[0] = int8_t(diff);
    }
}

}  // namespace

// The form is built but never run, as the constructor settles the layout: the column count is the
// larger of the aileron and flap counts, but at least one. Two ailerons with four flaps give 4
// columns, so the aileron row has two cells without a box.
TEST(FormAirbrAileron, ColumnsFollowTheWingServosAndTheBoxesStandUnderTheirCaptions)
{
    struct Case {
        int32_t wingType;
        int ailerons, flaps, columns, width;
    };
    // Wing type 7 drives neither ailerons nor flaps: one empty column all the same.
    for (const Case c : {Case{7, 0, 0, 1, 180}, Case{1, 2, 0, 2, 128},
                         Case{WING_TWO_AILERONS_FOUR_FLAPS, 2, 4, 4, 81}, Case{6, 4, 4, 4, 81}}) {
        SCOPED_TRACE(c.wingType);
        // The model comes first: the form takes its columns from the wing type set here.
        AeroModel f(c.wingType, 0);
        FormAirbrAileron form(nullptr);
        EXPECT_EQ(form.columnCount, c.columns);
        EXPECT_EQ(FormAirbrAileron::columnWidth(c.columns), c.width);
        for (int k = 0; k < 4; k++) {
            // Slots from the servo count on stay null, so code that walks all four must check the
            // pointer.
            EXPECT_EQ(form.ailBoxes[k] != nullptr, k < c.ailerons) << k;
            EXPECT_EQ(form.diffBoxes[k] != nullptr, k < c.ailerons) << k;
            EXPECT_EQ(form.flapBoxes[k] != nullptr, k < c.flaps) << k;
        }
        // The header, aileron, differential and flap rows: a name or spacer, then one cell per column.
        for (int child : {0, 1, 3, 5}) {
            // Rows are found by child index, so a component inserted into the form shifts these
            // numbers. Child 2 is the spacer that carries the live values.
            auto* row = static_cast<Row*>(form.getComponent(child));
            // Asserted, because the loop below indexes columnWidths up to this count.
            ASSERT_EQ(row->childCount, 1 + c.columns) << child;
            for (int k = 1; k <= c.columns; k++)
                EXPECT_EQ(row->columnWidths[k], c.width);
        }
        // No flap function in the model: the flap row takes the generic name.
        auto* flapName = static_cast<Label*>(static_cast<Row*>(form.getComponent(5))->children[0]);
        EXPECT_STREQ(flapName->text.text, Locale::get(MSG_FLAPS)->text);
    }
}

// The keys act on flight mode 0, then all three rows of both flight modes are compared. With
// "Sym." on, the step made in one box is added to each entry of that row, those without a box
// included, and each is clamped by itself. With it off, the box values are written and entries
// without a box become 0. The common scope does the same to flight mode 1.
TEST(FormAirbrAileron, AnEditMovesItsRowWithSymAndWritesTheFlightModesOfTheScope)
{
    struct Case {
        const char* name;
        bool symmetric;
        bool common;
        const char* keys;
        // The expected rows after the run, for flight mode 0 and then flight mode 1.
        Four ail0, flap0, diff0, ail1, flap1, diff1;
    };
    // Two ailerons, four flaps. Flight mode 0 (shown) starts with ailerons -195/60 (entries 2 and 3
    // hold 7 and 8 from an earlier wing), flaps -20/-30/-40/-50, differential 10/20; flight mode 1
    // one more each.
    const Four ail0 = {-195, 60, 7, 8}, flap0 = {-20, -30, -40, -50}, diff0 = {10, 20, 0, 0};
    // The offset of one tells moving from copying: after -10 on S2, flight mode 1 holds 51 if it
    // moved from its own 61, but 50 if it took the shown value.
    const Four ail1 = {-194, 61, 8, 9}, flap1 = {-19, -29, -39, -49}, diff1 = {11, 21, 1, 1};
    // Enter opens the aileron row, U goes on to S2, Enter starts the edit, ten D take 60 to 50 and
    // the last Enter keeps it. With "Sym." on, S1 would reach -205 and stops at -200, while 7 and
    // 8 become -3 and -2.
    const char* const S2_AILERON_MINUS_10 = "E U E DDDDDDDDDD E";
    // In the Esc cases, reversing the step is not enough: S1 is held at -200, and adding 10 would
    // give -190 instead of the original -195. In the flap case S4 goes from -50 to -45 and the
    // other three follow by 5. In the differential case S2 climbs from 20 to 100, a step of 80,
    // which takes 10 to 90 and the two zeros to 80.
    const Case cases[] = {
        {"sym on: the aileron row by -10, clamped at -200",
         true,
         false,
         S2_AILERON_MINUS_10,
         {-200, 50, -3, -2},
         flap0,
         diff0,
         ail1,
         flap1,
         diff1},
        {"sym on, common: every flight mode from its own values, other rows left",
         true,
         true,
         S2_AILERON_MINUS_10,
         {-200, 50, -3, -2},
         flap0,
         diff0,
         {-200, 51, -2, -1},
         flap1,
         diff1},
        {"sym off: the rows as shown, entries without a box 0",
         false,
         false,
         S2_AILERON_MINUS_10,
         {-195, 50, 0, 0},
         flap0,
         diff0,
         ail1,
         flap1,
         diff1},
        {"sym off, common: every flight mode as shown",
         false,
         true,
         S2_AILERON_MINUS_10,
         {-195, 50, 0, 0},
         flap0,
         diff0,
         {-195, 50, 0, 0},
         flap0,
         diff0},
        {"sym on, Esc: the row back from where -200 held it", true, false, "E U E DDDDDDDDDD X", ail0, flap0,
         diff0, ail1, flap1, diff1},
        {"sym on, common, Esc: every flight mode back", true, true, "E U E DDDDDDDDDD X", ail0, flap0, diff0,
         ail1, flap1, diff1},
        {"sym on: S4 flap +5 moves the flap row only",
         true,
         false,
         "UU E UUU E UUUUU E",
         ail0,
         {-15, -25, -35, -45},
         diff0,
         ail1,
         flap1,
         diff1},
        {"sym on: a differential edit stops at 100",
         true,
         false,
         "U E U E "
         "UUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUU E",
         ail0,
         flap0,
         {90, 100, 80, 80},
         ail1,
         flap1,
         diff1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AeroModel f(WING_TWO_AILERONS_FOUR_FLAPS, 0);
        setEntries(0, ail0, flap0, diff0);
        setEntries(1, ail1, flap1, diff1);
        setCommon(c.common);
        // A global, so each case sets it anew before its form is built.
        SymmetricDisplay = c.symmetric;
        auto* form = new FormAirbrAileron(nullptr);
        int shownS1 = 0;
        const uint32_t end = schedule(f.h, c.keys);
        // Reads the box while the form is still open: end + 100 lies after the last edit key and
        // before the closing keys, which start at end + 200.
        f.h.onPause = [&] {
            if (f.h.now() == end + 100)
                shownS1 = form->ailBoxes[0]->value;
        };
        f.h.run(form, ticksFor(schedule(f.h, "X X 5", end + 200)));
        EXPECT_EQ(entries(0, 0), c.ail0);
        EXPECT_EQ(entries(0, 4), c.flap0);
        EXPECT_EQ(diffs(0), c.diff0);
        EXPECT_EQ(entries(1, 0), c.ail1);
        EXPECT_EQ(entries(1, 4), c.flap1);
        EXPECT_EQ(diffs(1), c.diff1);
        EXPECT_EQ(shownS1, c.ail0[0]);  // the other columns show the stored values
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// The live value is the stored one plus amount * position / 4000. In the last case 31 * -2000 /
// 4000 is -15.5, cut to -15, so 40 and 50 become 25 and 35. The differential share is -10, which
// takes 90 to 80 and -95 past the limit, to -100.
TEST(FormAirbrAileron, LiveValuesFollowTheAdjustControlAndApplyFoldsThem)
{
    struct Case {
        const char* name;
        bool assigned;
        int16_t position;
        int aileron, flap, diff;
        const char* s1Text;  // the grey text under the first aileron box
        // The type of the third soft key: SOFTKEY_TEXT_ALT when Apply has a share to fold in,
        // SOFTKEY_TEXT when it has none.
        int applyStyle;
        Four ailAfter, diffAfter;
        // Folding sets the amount to 0, or the share would count twice. Where nothing is folded
        // the amount stays, like the 30 in the two middle cases.
        int aileronAmountAfter;
    };
    // Ailerons 40/50, differential 90/-95, flaps 10/20/30/40.
    const Case cases[] = {
        {"no amount: blank brackets",
         true,
         4000,
         0,
         0,
         0,
         "(    )",
         SOFTKEY_TEXT,
         {40, 50, 0, 0},
         {90, -95, 0, 0},
         0},
        {"no control: the values as stored",
         false,
         4000,
         30,
         0,
         20,
         "(  40)",
         SOFTKEY_TEXT,
         {40, 50, 0, 0},
         {90, -95, 0, 0},
         30},
        {"control at 0: nothing to apply",
         true,
         0,
         30,
         0,
         20,
         "(  40)",
         SOFTKEY_TEXT,
         {40, 50, 0, 0},
         {90, -95, 0, 0},
         30},
        {"half way down: shares truncated toward 0, folded, clamped",
         true,
         -2000,
         31,
         0,
         20,
         "(  25)",
         SOFTKEY_TEXT_ALT,
         {25, 35, 0, 0},
         {80, -100, 0, 0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AeroModel f(WING_TWO_AILERONS_FOUR_FLAPS, 0);
        setEntries(0, {40, 50, 0, 0}, {10, 20, 30, 40}, {90, -95, 0, 0});
        setAdjustment(c.assigned, c.position, c.aileron, c.flap, c.diff);
        auto* form = new FormAirbrAileron(nullptr);
        QImage frame;
        int style = -1;
        std::optional<QPoint> live;
        // Picture and key type are taken at 300, before Apply is pressed at 400, while the share
        // is still apart from the stored value.
        f.h.onPause = [&] {
            if (f.h.now() == 300) {
                frame = f.h.frame();
                style = form->softButtons[2].type;
                // In the spacer under the aileron row, not on the row after it.
                const QImage drawn = Harness::printInto(*form, 0, 0, 460, 375);
                // The search area starts at the form's own origin, so the y of a hit compares
                // directly with a component's top.
                live = screentext::find(drawn, c.s1Text, QRect(0, 0, 460, 375));
                if (live) {
                    EXPECT_EQ(live->y(), form->getComponentsTop(2));
                }
            }
        };
        f.h.run(form, ticksFor(schedule(f.h, "3 5", 400)));
        // Stops here if the pause at 300 never came, since the text searches below need a picture.
        ASSERT_FALSE(frame.isNull());
        EXPECT_TRUE(screentext::showsTitle(frame, MSG_AILERON_FLAP_ADJUSTMENT));
        EXPECT_TRUE(screentext::showsText(frame, c.s1Text, screentext::FORM_BODY));
        EXPECT_TRUE(live);
        EXPECT_EQ(style, c.applyStyle);
        EXPECT_EQ(entries(0, 0), c.ailAfter);
        EXPECT_EQ(diffs(0), c.diffAfter);
        EXPECT_EQ(AeroModel::mode(0).brakeAdjust[1], c.aileronAmountAfter);
        EXPECT_EQ(entries(0, 4), (Four{10, 20, 30, 40}));  // no flap amount
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

}  // namespace test_formairbraileron
