// The switch-source picker through the form manager: controls moved through the host positions
// are detected, derived sources are chosen from the category list, the soft keys change how the
// source is read, and the caller's item changes only on Ok or a Yes to "Apply changes?". The
// drawn views are checked on the frame: the detection text, the position boxes, the threshold
// bar and the category list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formharness.h"
#include "gui/formmanager.h"
#include "gui/theme.h"
#include "keyschedule.h"
#include "lcdhost.h"
#include "model/config.h"
#include "model/forminputbox2.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "switchtest.h"
#include "testcomponents.h"

namespace test_forminputbox2 {

using formharness::Harness;

namespace {

// Zero-based indices into config.control.items, which also number the host positions. The id a
// switch item stores is one higher, so P4 = 3 goes with id 4.
constexpr int P1 = 0, P2 = 1, P4 = 3, SA = 8, SB = 9;

// Every control at rest and read, as the model cycle leaves them before a field opens the picker;
// Sa is a two-position switch down, Sb a three-position switch in the middle.
void settleControls()
{
    // The type decides how many position boxes the picker draws, so the drawing tests below rely
    // on two for Sa and three for Sb.
    config.control.items[SA].type = CONTROL_SWITCH2;
    config.control.items[SB].type = CONTROL_SWITCH3;
    for (int i = 0; i < HOST_POSITION_COUNT; ++i)
        setHostPosition(i, 0);
    // This has to follow the loop, which would otherwise put Sa back to 0. Positions run from
    // -4000 to 4000, so -4000 is one end of the travel.
    setHostPosition(SA, -4000);
    // The host positions reach the control items only through this read. Tests that need another
    // starting position set it after this function and then read again, so that the picker sees it
    // as the start and not as a movement.
    config.control.getValues(false);
}

// Host positions to set once the harness clock reaches `at`.
struct Move {
    int index;
    // In control units, where 4000 is 100 %: -1000 stands for -25 %.
    int16_t raw;
};

// Installs the moves as the harness's pause hook. Assigning the hook replaces an earlier one, so
// one call has to carry the whole set of moves, and it has to come before play() runs the loop.
// The hook keeps a reference to the harness, which must therefore outlive it.
void moveAt(Harness& h, uint32_t at, std::vector<Move> moves)
{
    // The flag is shared because the hook runs after this function has returned and its closure
    // may be copied; each copy then sees the same flag and the moves are made once.
    auto done = std::make_shared<bool>(false);
    h.onPause = [&h, at, moves, done]() {
        if (*done || h.now() < at)
            return;
        // The moves are made together in one pause, so the picker cannot meet them in the order of
        // the list. The case where the lower index wins depends on this.
        for (const Move& m : moves)
            setHostPosition(m.index, m.raw);
        *done = true;
    };
}

// Opens the picker on `item` and plays `keys` from `start`; the picker may still be open after.
FormInputBox2* play(Harness& h, SwitchItem* item, const char* keys, uint32_t start = 100)
{
    FormInputBox2* form = new FormInputBox2(item);
    // Taken before the run, when the next form to open is the picker. A dialog opened during the
    // run gets a later number and cannot be mistaken for it.
    const uint32_t serial = h.manager().formsOpened + 1;
    h.run(form, ticksFor(schedule(h, keys, start)));
    // The picker is looked up by its number instead of returning the local pointer, because the
    // keys may have closed it during the run. Callers that expect it to be open check for null
    // first.
    return static_cast<FormInputBox2*>(Harness::openForm(serial));
}

using testgui::roleRgb;

// The picker's drawing in a 460 x 375 area at the origin, as the manager gives it under a title.
constexpr int W = 460, H = 375;
// Coordinates in the drawing tests are relative to this image and not to the whole frame that
// saveFrame stores.
QImage drawn(FormInputBox2& form)
{
    return Harness::printInto(form, 0, 0, W, H);
}

// The alpha byte is masked off so that the pixel compares equal to the plain RGB values of
// roleRgb.
uint32_t at(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}

// The lowest ink mismatch of `text` drawn where the ink of `colour` starts in the band of rows
// y0..y1 between x0 and 300 (left of the arrows and the frame); -1 when the band holds none.
int textInBand(const QImage& image, int x0, int y0, int y1, const char* text, Font_Enum font,
               ColorRole colour)
{
    const uint32_t c = roleRgb(colour);
    // Both start one past the image, so they also serve as the mark for "nothing found": a hit is
    // left of 300 and brings left below W.
    int left = W, top = H;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < 300; ++x)
            if (at(image, x, y) == c) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    if (left == W)
        return -1;
    // Larger than a real mismatch count. If no origin gives a usable result this is returned,
    // which still fails a comparison with 0.
    int best = 1 << 30;
    // The ink of a glyph starts somewhat below and right of the point the text is drawn at, and by
    // how much depends on the font and the first letters. So the possible origins are tried: up to
    // one font height above the first ink row and up to 3 pixels left of the first ink column.
    for (int y = top - Font::getFontHeight(font); y <= top; ++y)
        for (int x = left - 3; x <= left; ++x) {
            const int m
                = Harness::inkMismatch(image, x, y, text, font, GetColor(colour), roleRgb(COLOR_PANEL));
            // Negative results are no mismatch count and must not win as the smallest.
            if (m >= 0 && m < best)
                best = m;
        }
    return best;
}

}  // namespace

// The picker opens on an unassigned item, the controls move at 200 on the harness clock and Ok
// follows from 600, so detection has to happen between the two.
TEST(SwitchPicker, DetectsTheFirstControlMovedStrictlyMoreThanHalfTheRange)
{
    struct Case {
        const char* what;
        bool proportional;  // the slot read proportionally before its source was cleared
        std::vector<Move> moves;
        bool detected;
        int index;
        int16_t threshold;
        // Bits that must be set and bits that must be clear in the result; a bit in neither is not
        // checked.
        uint8_t flagsSet, flagsClear;
    };
    // The distance counts from where the control stood when the picker opened. P1 starts at 0, so
    // 2000 is exactly half of 4000 and is ignored while 2001 is taken; Sa starts at -4000, so
    // moving it to 4000 is a distance of 8000. Read as a switch, the new position becomes the
    // threshold; read proportionally, the threshold is 0.
    const Case cases[] = {
        {"a stick moved by exactly 2000 is not taken", true, {{P1, 2000}}, false, 0, 0, 0, 0},
        {"by 2001 it is, proportionally",
         true,
         {{P1, 2001}},
         true,
         P1,
         0,
         SWITCH_PROPORTIONAL,
         SWITCH_THREE_STATE},
        {"the lower index wins", true, {{P4, 4000}, {P2, -4000}}, true, P2, 0, SWITCH_PROPORTIONAL, 0},
        {"proportional whatever the type", true, {{SA, 4000}}, true, SA, 0, SWITCH_PROPORTIONAL, 0},
        {"a two-position switch up: point 4000, no threshold",
         false,
         {{SA, 4000}},
         true,
         SA,
         4000,
         0,
         SWITCH_PROPORTIONAL | SWITCH_THREE_STATE},
        {"a stick as a switch at its new position",
         false,
         {{P2, -4000}},
         true,
         P2,
         -4000,
         0,
         SWITCH_PROPORTIONAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        settleControls();
        // The first argument allows proportional use of the slot, the second leaves voice commands
        // out of the category list.
        SwitchItem item(true, false);
        if (c.proportional)
            item.flags |= SWITCH_PROPORTIONAL;
        else
            item.flags |= SWITCH_THREE_STATE;  // left from a derived source before Clr
        moveAt(h, 200, c.moves);
        play(h, &item, "5", 600);
        ASSERT_EQ(Harness::top(), nullptr);
        EXPECT_EQ(item.isAssigned(), c.detected);
        if (!c.detected) {
            // Shows that the movement did reach the control, so the item is unassigned because of
            // the limit and not because the move came too late.
            EXPECT_EQ(config.control.items[P1].value, 2000);
            continue;
        }
        EXPECT_EQ(item.controlIndex, c.index);
        EXPECT_EQ(item.id, c.index + 1);
        EXPECT_EQ(item.sourceKind, SOURCE_CONTROL);
        EXPECT_EQ(item.threshold, c.threshold);
        EXPECT_EQ(item.flags & c.flagsSet, c.flagsSet);
        EXPECT_EQ(item.flags & c.flagsClear, 0);
    }
}

// In the key strings 1 opens the list, E enters a category and later picks a row, and 5 confirms.
// A category opens with the focus on "Back", so n times U reaches its n-th entry.
TEST(SwitchPicker, ChoosesDerivedSourcesFromTheCategories)
{
    struct Case {
        const char* what;
        const char* keys;  // F1 opens the list on the first category
        int8_t kind;
        int16_t id;
    };
    // Up moves the focus down the list.
    const std::string toMax = "1 E " + std::string(25, 'U') + " E 5";
    // "UU" passes L1 to L2, whose kind is its zero-based index 1. 25 steps pass the 24 logical
    // switches to MAX. Eleven steps down the categories reach the timers, where the second has id
    // 7. The first flight mode row is the mode at index 1, with id 4, and not the one at index 0.
    // The first case points into toMax, which must live as long as the table.
    const Case cases[] = {
        {"the row after L24 is MAX", toMax.c_str(), SOURCE_MAX, 0},
        {"logical switch L2", "1 E UU E 5", 1, 0},
        {"accelerometer axis GZ", "1 U E UUU E 5", SOURCE_ACCEL_FIRST + 2, 0},
        {"the second timer by its id",
         "1 "
         "UUUUUUUUUUU E UU E 5",
         SOURCE_TIMER, 7},
        {"flight mode 1 first, by id", "1 UUUUUUUUUU E U E 5", SOURCE_FLIGHT_MODE, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        settleControls();
        Model& m = config.model;
        m.timers.clear();
        Timer t;
        // Ids 3 and 7 differ from the positions 0 and 1, so storing a position in place of the id
        // would fail the check.
        t.id = 3;
        m.timers.append(t);
        t.id = 7;
        m.timers.append(t);
        m.flightModeCount = 2;
        m.flightModes[0].id = 1;
        m.flightModes[1].id = 4;
        SwitchItem item(true, false);
        play(h, &item, c.keys);
        ASSERT_EQ(Harness::top(), nullptr);
        EXPECT_EQ(item.sourceKind, c.kind);
        EXPECT_EQ(item.id, c.id);
        // A derived source belongs to no control, and choosing one also gives it a threshold of 0
        // and the three-state reading.
        EXPECT_EQ(item.controlIndex, NO_CONTROL_INDEX);
        EXPECT_EQ(item.threshold, 0);
        EXPECT_TRUE(item.flags & SWITCH_THREE_STATE);
    }
}

TEST(SwitchPicker, SoftKeysChangeHowTheSourceIsRead)
{
    struct Case {
        const char* what;
        SwitchItem start;
        int16_t p1;  // host position of P1
        const char* keys;
        uint8_t flags;  // of reverse, proportional, three-state and full range
        int16_t threshold;
        bool assigned;
    };
    // Only these four bits are compared; others in the item's flags may differ without failing a
    // case.
    const uint8_t mask = SWITCH_REVERSED | SWITCH_PROPORTIONAL | SWITCH_THREE_STATE | SWITCH_FULL_RANGE;
    const SwitchItem stick = proportionalControl(P1);
    // The second argument leaves the full range flag off, so that F1 has something to switch on.
    SwitchItem halfStick = proportionalControl(P1, false);
    SwitchItem threshold = controlSwitch(P1, 0, SWITCH_THREE_STATE);
    SwitchItem logic = derivedSource(0, 0, 1200);
    // Built without proportional use, so the cycle of F2 has to skip that step. It starts on the
    // threshold reading, from which F2 leads to the position reading.
    SwitchItem noProp(false, false);
    noProp.setSwitchFunc(P1, P1 + 1, 0);
    noProp.flags |= SWITCH_THREE_STATE;
    // For a control F2 goes from proportional to threshold to position and round again; a logical
    // switch goes from threshold to proportional instead. A rotary step is 1 % of 4000, or 40, so
    // three up and one down turn 1200 into 1280. F1 on a control read as a switch takes the
    // present position as the switch point. In the F4 case F1 first adds the full range, and
    // clearing brings back the flags the item had on opening.
    const Case cases[] = {
        {"F2: threshold switch at the centre", stick, 0, "2 5", SWITCH_FULL_RANGE | SWITCH_THREE_STATE, 0,
         true},
        {"F2 twice: position switch", stick, 0, "22 5", SWITCH_FULL_RANGE, 0, true},
        {"F2 three times: proportional again", stick, 0, "222 5", SWITCH_FULL_RANGE | SWITCH_PROPORTIONAL, 0,
         true},
        {"F2 on a slot without proportional use: position switch", noProp, 0, "2 5", SWITCH_FULL_RANGE, 0,
         true},
        {"F2 on a logical switch: proportional", logic, 0, "2 5",
         SWITCH_FULL_RANGE | SWITCH_THREE_STATE | SWITCH_PROPORTIONAL, 1200, true},
        {"F1 toggles the full range", halfStick, 0, "1 5", SWITCH_PROPORTIONAL | SWITCH_FULL_RANGE, 0, true},
        {"F1 on a threshold switch with the stick at -25 %", threshold, -1000, "1 5",
         SWITCH_FULL_RANGE | SWITCH_THREE_STATE, -1000, true},
        {"F1 on a position switch: the present position", controlSwitch(P1, 4000), -4000, "1 5",
         SWITCH_FULL_RANGE, -4000, true},
        {"F3 reverses", logic, 0, "3 5", SWITCH_REVERSED | SWITCH_FULL_RANGE | SWITCH_THREE_STATE, 1200,
         true},
        {"rotary steps of 1 % on a threshold", logic, 0, "UUU D 5", SWITCH_FULL_RANGE | SWITCH_THREE_STATE,
         1280, true},
        {"F4 clears, taking point and range back", halfStick, 0, "1 4 5", SWITCH_PROPORTIONAL, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        settleControls();
        setHostPosition(P1, c.p1);
        // Read before the picker opens, so that P1 already stands at its position and F1 has that
        // value to take.
        config.control.getValues(false);
        // A copy, because Ok writes into the item and the table is const.
        SwitchItem item = c.start;
        play(h, &item, c.keys);
        ASSERT_EQ(Harness::top(), nullptr);
        EXPECT_EQ(item.isAssigned(), c.assigned);
        EXPECT_EQ(item.flags & mask, c.flags);
        EXPECT_EQ(item.threshold, c.threshold);
    }
}

// F2 twice on a logical switch leaves it neither proportional nor three-state; its switch point
// still decides, and must come back from the model file.
TEST(SwitchPicker, ADerivedSourcesSwitchPointSurvivesTheModelFile)
{
    Harness h;
    Model& m = config.model;
    m.flightModeCount = 1;
    m.modelType = MODEL_AERO;
    // A model still in its start-up checks is not written, so the save below needs this.
    m.runState = 1;
    std::snprintf(m.filename, sizeof m.filename, "%s", "point.jsn");
    // A reference into the model itself: Ok in the picker then changes what is saved.
    SwitchItem& item = m.flightModes[0].gyroControls[0];
    item = derivedSource(0, 0, 1200);
    play(h, &item, "22 5");
    // Checked in memory before saving, so that a wrong value after loading can only come from
    // writing or reading the file.
    ASSERT_EQ(item.threshold, 1200);
    ASSERT_EQ(m.save(true), 0);
    // Loading into a second model keeps the values in memory from standing in for those of the
    // file.
    Model again(24);
    ASSERT_EQ(again.load("point.jsn", false), 0);
    const SwitchItem& back = again.flightModes[0].gyroControls[0];
    EXPECT_EQ(back.sourceKind, item.sourceKind);
    EXPECT_EQ(back.id, item.id);
    EXPECT_EQ(back.threshold, 1200);
}

TEST(SwitchPicker, EscWritesBackOnlyAfterAYesToApplyChanges)
{
    struct Case {
        const char* what;
        const char* keys;
        bool reversed;  // the target afterwards
        bool dialog;    // "Apply changes?" was asked
    };
    // After X the keys belong to the dialog, where 5 is Yes and 1 is No. Three rotary steps would
    // make the threshold 1320, yet they do not count as a change, so Esc closes at once and 1200
    // stays.
    const Case cases[] = {
        {"Yes applies", "3 X 5", true, true},
        {"No drops the change", "3 X 1", false, true},
        {"rotary changes alone: no question, nothing written", "UUU X", false, false},
        {"nothing changed: no question", "X", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        settleControls();
        SwitchItem item = derivedSource(0, 0, 1200);
        const SwitchItem before = item;
        const uint32_t opened = h.manager().formsOpened;
        play(h, &item, c.keys);
        ASSERT_EQ(Harness::top(), nullptr);
        // The picker itself is one opened form and the question a second, so the difference tells
        // whether it was asked.
        EXPECT_EQ(h.manager().formsOpened - opened, c.dialog ? 2u : 1u);
        EXPECT_EQ((item.flags & SWITCH_REVERSED) != 0, c.reversed);
        EXPECT_EQ(item.threshold, before.threshold);
        EXPECT_EQ(item.sourceKind, before.sourceKind);
    }
}

// There is no item to compare here, so the check is that both ways of confirming a chosen source
// cope with a null target and close the picker.
TEST(SwitchPicker, WithoutATargetOkAndYesWriteNothing)
{
    // Logical switch L1 chosen, then Ok, or Esc and Yes.
    for (const char* keys : {"1 E U E 5", "1 E U E X 5"}) {
        SCOPED_TRACE(keys);
        Harness h;
        settleControls();
        play(h, nullptr, keys);
        EXPECT_EQ(Harness::top(), nullptr);
    }
}

TEST(SwitchPicker, EditsACopyUntilOk)
{
    Harness h;
    settleControls();
    SwitchItem item = derivedSource(0, 0, 1200);
    // Without Ok or Esc at the end the picker stays open, so its own copy and the caller's item
    // can be compared. F3 reverses and F2 makes the logical switch proportional, which is why both
    // flags are looked for in the item.
    FormInputBox2* form = play(h, &item, "3 2 1");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isChanged());
    EXPECT_TRUE(form->editedItem().flags & SWITCH_REVERSED);
    EXPECT_FALSE(item.flags & SWITCH_REVERSED);  // the caller's item is untouched while open
    EXPECT_FALSE(item.flags & SWITCH_PROPORTIONAL);
}

TEST(SwitchPicker, CategoryListHasTwelveRowsOrElevenWithoutVoiceCommands)
{
    struct Case {
        bool voiceExcluded;
        int rows;
    };
    for (const Case c : {Case{false, 12}, Case{true, 11}}) {
        SCOPED_TRACE(c.rows);
        Harness h;
        settleControls();
        SwitchItem item(true, c.voiceExcluded);
        FormInputBox2* form = play(h, &item, "1");
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->isListShown());
        ASSERT_EQ(form->categoryRowCount(), c.rows);
        // The code runs ahead of the row once the voice category is left out: rows before its
        // place have code r + 1, rows from there on r + 2. With 11 rows the last code is therefore
        // still 12.
        for (int r = 0, code = 1; r < c.rows; ++r, ++code) {
            if (c.voiceExcluded && code == FormInputBox2::CATEGORY_VOICE)
                ++code;
            EXPECT_EQ(form->categoryRowCode(r), code);
        }
        // The frame: the captions of the rows below the focused first one, right of their icons.
        h.saveFrame(c.voiceExcluded ? "picker_categories_novoice" : "picker_categories");
        const QImage image = drawn(*form);
        const LocaleMessages titles[] = {MSG_ACCELEROMETER, MSG_SEQUENCER, MSG_PPM_INPUT};
        for (int r = 1; r <= 3; ++r) {
            // The band runs from the top of this row to the top of the next, so the caption of a
            // neighbour cannot match. Starting at x = 55 skips the icons, whose pixels could be
            // taken for the start of the text.
            const int top = 5 + form->getComponentsTop(r);
            const int bottom = 5 + form->getComponentsTop(r + 1);
            EXPECT_EQ(textInBand(image, 55, top, bottom, Locale::get(titles[r - 1])->text, Font::getFont(1),
                                 COLOR_BAR_TEXT),
                      0)
                << r;
        }
    }
}

TEST(SwitchPicker, DrawsTheDetectionTextWhileWaiting)
{
    Harness h;
    settleControls();
    SwitchItem item(true, false);
    FormInputBox2* form = play(h, &item, "");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isWaiting());
    h.saveFrame("picker_waiting");
    const QImage image = drawn(*form);
    const Font_Enum font = Font::getFont(1);
    const char* first = Locale::get(MSG_MOVE_CONTROL)->text;
    const int x = (W - Font::getTextWidth(font, first)) / 2;
    EXPECT_EQ(Harness::inkMismatch(image, x, 20, first, font, GetColor(COLOR_TEXT), roleRgb(COLOR_PANEL)), 0);
    // The line at 11/20 of the height and the "..." of an unassigned item below it.
    EXPECT_EQ(at(image, W / 2, H * 11 / 20), roleRgb(COLOR_TEXT));
    // The line is at 375 * 11 / 20 = 206, so the text starts at row 216, centred like the one
    // above.
    const char* dots = Locale::get(MSG_ELLIPSIS)->text;
    EXPECT_EQ(Harness::inkMismatch(image, (W - Font::getTextWidth(font, dots)) / 2, H * 11 / 20 + 10, dots,
                                   font, GetColor(COLOR_TEXT), roleRgb(COLOR_PANEL)),
              0);
}

TEST(SwitchPicker, DrawsAPositionBoxPerSwitchPositionFilledWhereOn)
{
    struct Case {
        const char* what;
        int index;
        int16_t threshold;
        bool reversed;
        int16_t raw;  // host position
        // One entry for each box from left to right, starting with the down position; its size is
        // also the number of boxes expected.
        std::vector<bool> filled;
        int marked;  // the box the present position's mark is under
    };
    // The mark follows the switch and the filling follows the item. With Sb in the middle and the
    // point at up, the third box is filled and the second marked. Reversing fills the boxes the
    // point does not name.
    const Case cases[] = {
        {"three positions, on up", SB, 4000, false, 0, {false, false, true}, 1},
        {"three positions reversed: on everywhere else", SB, 4000, true, -4000, {true, true, false}, 0},
        {"two positions, on down, switch up", SA, -4000, false, 4000, {true, false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        settleControls();
        setHostPosition(c.index, c.raw);
        config.control.getValues(false);
        SwitchItem item = controlSwitch(c.index, c.threshold, c.reversed ? SWITCH_REVERSED : 0);
        FormInputBox2* form = play(h, &item, "");
        ASSERT_NE(form, nullptr);
        h.saveFrame(std::string("picker_positions_") + std::to_string(c.filled.size()));
        const QImage image = drawn(*form);
        const int count = int(c.filled.size());
        // Two boxes start at 227 - 85 = 142 and 227, three at 185 - 85 = 100, 185 and 270.
        const int left = count == 2 ? (W - 5) / 2 - 85 : (W - 90) / 2 - 85;
        for (int i = 0; i < count; ++i) {
            const int x = left + i * 85;
            // Row 90 crosses the boxes: x + 40 is inside one and x on its left edge, which has the
            // text colour only while the box is empty. Row 104 lies below the boxes, where the
            // grey mark is.
            EXPECT_EQ(at(image, x + 40, 90), c.filled[i] ? roleRgb(COLOR_FOCUS) : roleRgb(COLOR_PANEL)) << i;
            EXPECT_EQ(at(image, x, 90), c.filled[i] ? roleRgb(COLOR_FOCUS) : roleRgb(COLOR_TEXT)) << i;
            EXPECT_EQ(at(image, x + 40, 104), i == c.marked ? 0x777777u : roleRgb(COLOR_PANEL)) << i;
        }
    }
}

TEST(SwitchPicker, DrawsTheThresholdBarFromTheSwitchPointToThePresentValue)
{
    Harness h;
    settleControls();
    setHostPosition(P1, -2000);
    config.control.getValues(false);
    SwitchItem item = controlSwitch(P1, 1000, SWITCH_THREE_STATE);
    FormInputBox2* form = play(h, &item, "");
    ASSERT_NE(form, nullptr);
    h.saveFrame("picker_threshold");
    const QImage image = drawn(*form);
    // The scale is 320 wide and centred, so its middle is at 70 + 160 = 230. Each side has 158
    // pixels for 4000, and integer division cuts 39.5 to 39: the point is at 269 and the present
    // value at 151.
    const int centre = (W - 320) / 2 + 160;
    const int point = centre + 1000 * 158 / 4000;           // 39 right of the centre
    const int present = centre + -2000 * 158 / 4000;        // 79 left
    EXPECT_EQ(at(image, point, 81), roleRgb(COLOR_TEXT));   // the switch point's line above the bar
    EXPECT_EQ(at(image, centre, 81), roleRgb(COLOR_TEXT));  // the centre line
    // The bar is probed just inside both ends and two pixels outside them, which fixes its extent
    // and shows that it spans the centre.
    EXPECT_EQ(at(image, present + 1, 95), roleRgb(COLOR_FOCUS));
    EXPECT_EQ(at(image, point - 1, 95), roleRgb(COLOR_FOCUS));
    EXPECT_EQ(at(image, present - 2, 95), roleRgb(COLOR_PANEL));
    EXPECT_EQ(at(image, point + 2, 95), roleRgb(COLOR_PANEL));
    // "Switch On: « 25% »" centred at the top.
    const Font_Enum font = Font::getFont(1);
    // 1000 of 4000 gives the 25 %. The space after the first escape also ends it; a digit there
    // would be read as part of the hex number.
    std::string text = std::string(Locale::get(MSG_SWITCH_ON)->text) + ": \xC2\xAB 25% \xC2\xBB";
    EXPECT_EQ(Harness::inkMismatch(image, (W - Font::getTextWidth(font, text.c_str())) / 2, 15, text.c_str(),
                                   font, GetColor(COLOR_TEXT), roleRgb(COLOR_PANEL)),
              0);
}

TEST(SwitchPicker, CategoriesListTheirRowsWithLiveValues)
{
    struct Entry {
        int entry;
        // Unique only within its category: the same number can mean another source in a different
        // one.
        short id;
        int32_t value;  // -1000: not checked
        bool greyed;
    };
    struct Case {
        const char* what;
        // Counted from 0, which is also how often U is pressed to reach the category.
        int categoryRow;
        std::function<void(Model&)> setup;
        // -1 stands for the functions, whose number is taken from the model instead of the table.
        int rows;  // after "Back"
        std::vector<Entry> entries;
    };
    // 24 logical switches and MAX make 25 rows. Voice ids start at 1, so the recognised command 3
    // is entry 2, and its bit in the active mask is 1 << 3. An app control set to 0.5 shows as 50.
    const Case cases[] = {
        {"logical switches then MAX, greyed unless enabled",
         0,
         [](Model& m) { m.logSwitches.data[1].flags |= LOGIC_ENABLED; },
         25,
         {{0, 0, -1000, true}, {1, 1, -1000, false}, {24, SOURCE_MAX, -1000, false}}},
        {"voice commands: 100 for the one recognised, greyed unless active in the model",
         6,
         [](Model& m) {
             config.voiceRecognition.recognised = 3;
             m.voiceRec.active = 1u << 3;
         },
         15,
         {{1, 2, 0, true}, {2, 3, 100, false}}},
        {"app controls in percent, greyed unless active",
         7,
         [](Model& m) {
             m.luaCtrl[1].flags = LUACTRL_ACTIVE;
             m.luaCtrl[1].setValue(0.5f, 0, 0);
         },
         10,
         {{0, 0, 0, true}, {1, 1, 50, false}}},
        {"16 channels without the 24-channel flag",
         9,
         [](Model& m) { m.mixModeFlags &= ~MIXMODE_24CH; },
         16,
         {{15, 15, -1000, false}}},
        {"24 channels with it",
         9,
         [](Model& m) { m.mixModeFlags |= MIXMODE_24CH; },
         24,
         {{23, 23, -1000, false}}},
        {"functions, then But for an aeroplane with a wing type",
         8,
         [](Model& m) {
             m.modelType = MODEL_AERO;
             m.wingType = 1;
         },
         -1,
         {}},
        {"no But without a wing type",
         8,
         [](Model& m) {
             m.modelType = MODEL_AERO;
             m.wingType = 0;
         },
         -1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        settleControls();
        Model& m = config.model;
        // Runs before the picker opens, as the flags and model type it sets decide which rows the
        // list has and which are greyed.
        c.setup(m);
        const std::string keys = "1 " + std::string(size_t(c.categoryRow), 'U') + " E";
        SwitchItem item(true, false);
        FormInputBox2* form = play(h, &item, keys.c_str());
        ASSERT_NE(form, nullptr);
        // Makes sure the keys reached the intended category; otherwise the row checks below would
        // compare another list.
        ASSERT_EQ(form->shownCategory(), form->categoryRowCode(c.categoryRow));
        if (c.rows < 0) {  // the functions
            const bool but = m.wingType != 0;
            ASSERT_EQ(form->entryCount(), m.functions.count + (but ? 1 : 0));
            for (int i = 0; i < m.functions.count; ++i)
                EXPECT_EQ(form->entryId(i), m.functions.data[i].code);
            if (but) {
                EXPECT_EQ(form->entryId(m.functions.count), FUNCTION_BUTTERFLY);
            }
            continue;
        }
        EXPECT_EQ(form->entryCount(), c.rows);
        for (const Entry& e : c.entries) {
            SCOPED_TRACE(e.entry);
            EXPECT_EQ(form->entryId(e.entry), e.id);
            int32_t value = 0;
            bool greyed = false;
            const bool hasValue = form->entryValue(e.entry, &value, &greyed);
            // MAX has no live value, so the value and greyed fields of its table entry are not
            // used. The category is tested too because the id alone does not identify it.
            if (e.id == SOURCE_MAX && c.categoryRow == 0) {
                EXPECT_FALSE(hasValue);
                continue;
            }
            ASSERT_TRUE(hasValue);
            EXPECT_EQ(greyed, e.greyed);
            if (e.value != -1000) {
                EXPECT_EQ(value, e.value);
            }
        }
    }
}

TEST(SwitchPicker, StartValuesAreTakenAgainWhenTheListCloses)
{
    // P2 moves while the list is shown; closing the list with F1 or Esc takes its new position
    // as the start, so nothing is detected, and the picker still waits.
    for (const char* keys : {"1  1", "1  X"}) {
        SCOPED_TRACE(keys);
        Harness h;
        settleControls();
        // The list opens with the key at 100 and the wider gap in the key string delays the
        // closing key, so the move at 150 falls between them. At 4000 it is well over the limit of
        // 2000 and would be detected if the old start values were still in use.
        moveAt(h, 150, {{P2, 4000}});
        SwitchItem item(true, false);
        FormInputBox2* form = play(h, &item, keys, 100);
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->isListShown());
        EXPECT_TRUE(form->isWaiting());
        EXPECT_FALSE(form->editedItem().isAssigned());
    }
}

}  // namespace test_forminputbox2
