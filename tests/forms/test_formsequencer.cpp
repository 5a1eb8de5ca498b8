// "Sequencer" in the harness over a model whose first sequencer holds a forward path (points at
// 1.0 s and 3.0 s) and a return path (one point at 0.5 s): the cursor's rounding and the key
// dimming as tables, the nearest point picked and edited on the shown path (which an asymmetric
// sequencer swaps with its direction), adding and deleting points, the three-row list, the graph
// geometry, the switch field taken again after the advanced screen's reset, and a hostile model.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/formsequencer.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/link.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test_formsequencer {

using formharness::Harness;

namespace {

constexpr int SA = 8;

// Two switch assignments name the same source the same way.
bool sameSwitch(const SwitchItem& a, const SwitchItem& b)
{
    return a.id == b.id && a.controlIndex == b.controlIndex && a.flags == b.flags
        && a.threshold == b.threshold && a.sourceKind == b.sourceKind;
}

void setPath(SequencerCurve& path, std::initializer_list<std::pair<int, int>> points)
{
    path = SequencerCurve();
    for (const auto& [time, value] : points) {
        path.times[path.count] = uint16_t(time);
        path.values[path.count] = int8_t(value);
        path.count++;
    }
}

struct Fixture {
    Harness h;

    explicit Fixture(uint8_t flags = 0)
    {
        Sequencer& s = seq();
        setPath(s.forward, {{10, 20}, {30, -40}});
        setPath(s.back, {{5, 50}});
        s.flags = flags;
        s.sw = controlSwitch(SA, 4000);
        s.label.assign("Gear");
        modelAccessErrors = 0;
    }

    static Sequencer& seq(int i = 0) { return config.model.sequence[i]; }
};

// A form built in the harness but not shown: its logic called directly.
struct Built : Fixture {
    FormSequencer* form;
    // The first update follows the sequencer at rest: the cursor at 0.
    explicit Built(uint8_t flags = 0) : Fixture(flags), form(new FormSequencer()) { form->updateSequence(); }
    ~Built() { delete form; }

    void cursor(int tenths)
    {
        form->timeBox->value = tenths;
        form->updateSequence();
        form->checkButtons();
    }
    bool dimmed(int slot) const { return form->softButtons[slot].type == SOFTKEY_IMAGE; }
};

std::string ups(int n)
{
    return std::string(size_t(n), 'U');
}

}  // namespace

TEST(Sequencer, CursorTimeRoundsARemainderAboveHalfUp)
{
    const int cases[][2]
        = {{0, 0}, {50, 0}, {51, 1}, {100, 1}, {150, 1}, {151, 2}, {999949, 9999}, {1234, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(FormSequencer::cursorTime(c[0]), c[1]) << c[0];
}

TEST(Sequencer, SoftKeysDimByPositionPathAndCursor)
{
    struct Case {
        const char* name;
        int sequencer;  // selected by F1 presses
        int points;     // -1: the fixture's two points; else that many at 0.1 s steps from 0
        int cursor;     // tenths
        bool next, previous, add, remove;
        int selected;
    };
    const Case cases[] = {
        {"empty path: add only", 0, 0, 0, false, true, false, true, -1},
        {"cursor on a point: add dimmed", 0, -1, 10, false, true, true, false, 0},
        {"cursor between points", 0, -1, 12, false, true, false, false, 0},
        {"full path: add dimmed, delete offered", 0, 16, 40, false, true, true, false, 15},
        {"fifteen points and a free time", 0, 15, 40, false, true, false, false, 14},
        {"last sequencer: next dimmed", 9, 0, 0, true, false, false, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        if (c.points >= 0) {
            SequencerCurve& path = Fixture::seq(c.sequencer).forward;
            path = SequencerCurve();
            for (int i = 0; i < c.points; i++)
                Fixture::seq(c.sequencer).insertPoint(uint16_t(i), int8_t(i));
        }
        b.form->sequencerIndex = int8_t(c.sequencer);
        b.cursor(c.cursor);
        EXPECT_EQ(b.dimmed(0), c.next);
        EXPECT_EQ(b.dimmed(1), c.previous);
        EXPECT_EQ(b.dimmed(2), c.add);
        EXPECT_EQ(b.dimmed(3), c.remove);
        EXPECT_EQ(b.form->selectedPoint, c.selected);
    }
}

TEST(Sequencer, TheAdvancedLinkShowsItsArrow)
{
    Built b;
    const std::vector<LinkSmall*> links = formharness::widgetsOf<LinkSmall>(b.form);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_TRUE(links[0]->flags & LinkSmall::FLAG_ARROW);
    EXPECT_EQ(std::string(links[0]->text.text).find(">>"), std::string::npos);
}

TEST(Sequencer, TheCursorPicksTheNearestPointAndTheValueEditsTheShownPathOnly)
{
    struct Case {
        const char* name;
        uint8_t flags;
        int cursor;  // tenths, typed with Up
        int forward0, forward1, back0;
    };
    const Case cases[] = {
        {"nearer the second point", 0, 21, 20, -38, 50},
        {"equally near: the first", 0, 20, 22, -40, 50},
        {"asymmetric going back: the return path", SEQ_ASYMM, 0, 20, -40, 52},
        {"symmetric going back: the forward path", 0, 0, 22, -40, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.flags);
        config.model.sequence[0].flags = c.flags;
        // Into the row, the time box: the cursor; the value box: +2.
        const std::string keys = "E U E " + ups(c.cursor) + " E U E UU E";
        f.h.run(new FormSequencer(), ticksFor(schedule(f.h, keys.c_str())));
        const Sequencer& s = Fixture::seq();
        EXPECT_EQ(s.forward.values[0], c.forward0);
        EXPECT_EQ(s.forward.values[1], c.forward1);
        EXPECT_EQ(s.back.values[0], c.back0);
        EXPECT_EQ(s.forward.count, 2);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(Sequencer, AddAndDeleteChangeTheShownPath)
{
    struct Case {
        const char* name;
        uint8_t flags;
        const char* keys;
        int forwardCount, backCount;
        int firstTime;  // of the path changed
    };
    const Case cases[] = {
        {"add at 0.0 s", 0, "3", 3, 1, 0},
        {"add twice at one time: one point", 0, "3 3", 3, 1, 0},
        {"delete the nearest point", 0, "4", 1, 1, 30},
        {"delete twice: the next nearest goes too", 0, "4 4", 0, 1, -1},
        {"asymmetric going back: the return path", SEQ_ASYMM, "3", 2, 2, 0},
        {"asymmetric going back: delete", SEQ_ASYMM, "4", 2, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.flags);
        f.h.run(new FormSequencer(), ticksFor(schedule(f.h, c.keys)));
        const Sequencer& s = Fixture::seq();
        EXPECT_EQ(s.forward.count, c.forwardCount);
        EXPECT_EQ(s.back.count, c.backCount);
        const SequencerCurve& changed = c.flags & SEQ_ASYMM ? s.back : s.forward;
        if (c.firstTime >= 0) {
            EXPECT_EQ(changed.times[0], c.firstTime);
        }
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(Sequencer, AfterADeleteTheValueFieldShowsAndEditsThePointNowNearest)
{
    struct Case {
        const char* name;
        int cursor;               // tenths
        std::vector<int> values;  // of the path left, after the value box's +1
    };
    // After the delete the point at 1.4 s is nearest: under the deleted point's number, or under
    // another.
    const Case cases[] = {
        {"the next point takes the deleted one's number", 12, {10, 51, -40}},
        {"the last point: the one before becomes nearest", 30, {10, 20, 51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        setPath(Fixture::seq().forward, {{0, 10}, {10, 20}, {14, 50}, {30, -40}});
        auto* form = new FormSequencer();
        int32_t shown = 0;
        const std::string keys = "E U E " + ups(c.cursor) + " E 4";
        const uint32_t end = schedule(f.h, keys.c_str());
        f.h.onPause = [&] {
            if (f.h.now() > end + 100 && Harness::top() == form && shown == 0)
                shown = form->valueBox->value;
        };
        schedule(f.h, "U E U E", end + 200);
        f.h.run(form, ticksFor(end + 1000));
        EXPECT_EQ(shown, 50) << "the value of the point at 1.4 s";
        const SequencerCurve& path = Fixture::seq().forward;
        ASSERT_EQ(path.count, 3);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(path.values[i], c.values[i]) << i;
    }
}

TEST(Sequencer, AFullPathTakesNoPointWhenAddIsPressedAnyway)
{
    Fixture f;
    Sequencer& s = Fixture::seq();
    s.forward = SequencerCurve();
    for (int i = 0; i < 16; i++)
        s.insertPoint(uint16_t(10 * i + 10), int8_t(i));
    const SequencerCurve before = s.forward;
    f.h.run(new FormSequencer(), ticksFor(schedule(f.h, "3")));
    EXPECT_EQ(s.forward.count, 16);
    EXPECT_EQ(s.forward.times[0], before.times[0]);
    EXPECT_EQ(s.forward.times[15], before.times[15]);
}

TEST(Sequencer, TheListScrollsOnlyWhenTheSelectionLeavesItsThreeRows)
{
    struct Case {
        const char* keys;
        int index, row;
    };
    const Case cases[] = {
        {"1", 1, 1},        {"11", 2, 2}, {"1111", 4, 2},         {"1111 2", 3, 1},
        {"1111 222", 1, 0}, {"2", 0, 0},  {"111111111111", 9, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Fixture f;
        auto* form = new FormSequencer();
        int index = -1, row = -1;
        playAndProbe(f.h, form, c.keys, [&] {
            index = form->sequencerIndex;
            row = form->visibleRow;
        });
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(row, c.row);
    }
}

TEST(Sequencer, TheSwitchFieldLoadsWithTheSequencerAndEveryEditStoresIt)
{
    Fixture f;
    Fixture::seq(1).sw = controlSwitch(SA + 1, 4000);
    auto* form = new FormSequencer();
    bool first = false, second = false;
    playAndProbe(f.h, form, "1", [&] {
        second = sameSwitch(form->switchBox->item, Fixture::seq(1).sw);
        first = sameSwitch(form->switchBox->item, Fixture::seq(0).sw);
    });
    EXPECT_TRUE(second);
    EXPECT_FALSE(first);
}

TEST(Sequencer, AnAsymmetricSequencerSwapsTheEditedPathWhileItRuns)
{
    Built b(SEQ_ASYMM | SEQ_FORWARD);
    Sequencer& s = Fixture::seq();
    // Going forward: the forward path, the point at 1.0 s.
    b.cursor(8);
    EXPECT_EQ(b.form->selectedPoint, 0);
    EXPECT_EQ(b.form->valueBox->value, 20);
    // It turns back and runs: the cursor follows the run and the return path is shown.
    s.flags = SEQ_ASYMM | SEQ_RUNNING;
    s.time = 851;
    b.form->updateSequence();
    EXPECT_TRUE(b.form->following);
    EXPECT_EQ(b.form->timeBox->value, 9);
    EXPECT_EQ(b.form->selectedPoint, 0);
    EXPECT_EQ(b.form->valueBox->value, 50);  // the return path's point, not the forward one's
    b.form->valueBox->setValue(-7, false);
    EXPECT_EQ(s.back.values[0], -7);
    EXPECT_EQ(s.forward.values[0], 20);
    // The run ends: one more update follows it, the next leaves the cursor alone.
    s.flags = SEQ_ASYMM;
    s.time = 0;
    b.form->updateSequence();
    EXPECT_EQ(b.form->timeBox->value, 0);
    EXPECT_FALSE(b.form->following);
    b.form->timeBox->value = 20;
    b.form->updateSequence();
    EXPECT_EQ(b.form->timeBox->value, 20);
    EXPECT_EQ(modelAccessErrors, 0);
}

TEST(Sequencer, PointsSitAtFivePixelsATenthAndASixthOfTheirValue)
{
    // The selected row's graph starts at (10 + 5 + 125, 50 + 5) in a 460 x 375 viewport at
    // (10, 50); its centre line is 30 below. Points other than the selected one are 5 x 5 squares.
    struct Case {
        const char* name;
        int cursor;       // tenths
        int time, value;  // a point that is not the nearest one
        int x, y;         // its centre on the screen
    };
    const int left = 10 + 5 + 125, centre = 50 + 5 + 30;
    const Case cases[] = {
        {"125 % is 20 pixels up", 0, 10, 125, left + 50, centre - 20},
        {"-125 % is 20 pixels down", 0, 10, -125, left + 50, centre + 20},
        {"-5 % truncates to 0", 0, 10, -5, left + 50, centre},
        {"past 3.8 s the graph scrolls", 50, 20, 60, left + 100 - 60, centre - 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        // A point at the cursor takes the selection (a circle); the tested point is a square.
        Sequencer& s = Fixture::seq();
        s.forward = SequencerCurve();
        s.insertPoint(uint16_t(c.cursor), 0);
        s.insertPoint(uint16_t(c.time), int8_t(c.value));
        b.cursor(c.cursor);
        const QImage frame = Harness::printInto(*b.form, 10, 50, 460, 375);
        const uint32_t focus = testgui::rgb(GetColor(COLOR_FOCUS));
        EXPECT_EQ(Harness::matching(frame, c.x - 2, c.y - 2, 5, 5, focus), 25);
        EXPECT_EQ(Harness::matching(frame, c.x - 2, c.y - 5, 5, 2, focus), 0);
        // The cursor: at its time, capped at 190 pixels.
        const int cursorX = left + std::min(c.cursor * 5, 190);
        const uint32_t text = testgui::rgb(GetColor(COLOR_TEXT));
        EXPECT_GE(Harness::matching(frame, cursorX, 50 + 5 + 100, 1, 100, text), 95);
    }
}

TEST(Sequencer, TheScreenShowsItsTitleRowsAndOpensTheAdvancedScreen)
{
    Fixture f;
    auto* form = new FormSequencer();
    QImage shown;
    std::string opened;
    // Down to the link row, Enter: the advanced screen; its reset (F3, Yes), closed with Esc.
    const uint32_t end = schedule(f.h, "U E 3 5 X");
    f.h.onPause = [&] {
        if (f.h.now() == 80)
            shown = f.h.frame();
    };
    f.h.run(form, ticksFor(end));
    ASSERT_FALSE(shown.isNull());
    f.h.saveFrame("sequencer");
    EXPECT_TRUE(screentext::showsTitle(shown, MSG_SEQUENCER));
    EXPECT_TRUE(screentext::showsText(shown, "Q1"));
    EXPECT_TRUE(screentext::showsText(shown, "Gear"));
    EXPECT_TRUE(screentext::showsText(shown, MSG_SWITCH));
    // Reset: the switch is gone, and the screen's next edit (another press of add) keeps it gone.
    EXPECT_FALSE(Fixture::seq().sw.isAssigned());
    EXPECT_EQ(Fixture::seq().forward.count, 0);
}

TEST(Sequencer, AfterTheAdvancedResetAnEditDoesNotWriteTheOldSwitchBack)
{
    Fixture f;
    // The advanced screen: reset with Yes, closed; then the value box edited (+1).
    f.h.run(new FormSequencer(), ticksFor(schedule(f.h, "U E 3 5 X D E UUU E U E")));
    EXPECT_FALSE(Fixture::seq().sw.isAssigned());
    EXPECT_EQ(modelAccessErrors, 0);
}

TEST(Sequencer, AHostileSequencerOpensDrawsAndKeepsWhatIsNotEdited)
{
    Fixture f;
    Sequencer& s = Fixture::seq();
    for (int i = 0; i < 16; i++) {
        s.forward.times[i] = 9999;
        s.forward.values[i] = int8_t(i % 2 ? 125 : -125);
    }
    s.forward.count = 16;
    s.label.assign("012345678901234567890123456789");  // 30 bytes and the end
    s.override = 30;
    const Sequencer before = s;
    auto* form = new FormSequencer();
    form->timeBox->value = 9999;  // the cursor at the last time: the graphs scrolled far left
    QImage shown;
    bool addDimmed = false;
    playAndProbe(
        f.h, form, "3",
        [&] {
            shown = f.h.frame();
            addDimmed = form->softButtons[2].type == SOFTKEY_IMAGE;
        },
        "5");
    EXPECT_TRUE(addDimmed);
    EXPECT_TRUE(screentext::showsTitle(shown, MSG_SEQUENCER));
    EXPECT_EQ(s.forward.count, 16);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(s.forward.times[i], 9999);
        EXPECT_EQ(s.forward.values[i], before.forward.values[i]);
    }
    EXPECT_STREQ(s.label.text, "012345678901234567890123456789");
    EXPECT_EQ(s.override, 30);
    EXPECT_EQ(modelAccessErrors, 0);
}

// The switch turns an asymmetric sequencer round in the tick that also takes an edit key: a value
// step, a delete or an add acts on the path the screen showed, never on the other one (whose point
// of the selected number the screen never showed). Swept over the ticks around the key.
TEST(Sequencer, AKeyInTheTickTheSwitchTurnsTheRunLeavesTheHiddenPathAlone)
{
    struct Case {
        const char* name;
        const char* before;  // keys up to the one swept
        uint32_t key;
    };
    const Case cases[] = {
        {"a value step", "E U U E", KEY_UP},
        {"a delete", "", KEY_4},
        {"an add", "", KEY_3},
    };
    for (const Case& c : cases) {
        for (int offset = -120; offset <= 120; offset += int(Harness::TICK_MS)) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(offset));
            Fixture f(SEQ_ASYMM);
            Sequencer& s = Fixture::seq();
            setPath(s.forward, {{10, 20}});
            setPath(s.back, {{5, 50}});
            config.model.runState = 4;
            config.control.items[SA].type = CONTROL_SWITCH3;
            setHostPosition(SA, -4000);
            auto* form = new FormSequencer();
            const uint32_t key = schedule(f.h, c.before) + 200;
            f.h.press(c.key, key, 40);
            bool showedBack = false;
            f.h.onPause = [&] {
                // The tick after this pause takes the key.
                if (f.h.now() == key)
                    showedBack = form->valueBox->value == 50;
                if (f.h.now() == uint32_t(int(key) + offset))
                    setHostPosition(SA, 4000);
            };
            f.h.run(form, ticksFor(key + 400));
            f.h.onPause = nullptr;
            const SequencerCurve& hidden = showedBack ? s.forward : s.back;
            EXPECT_EQ(hidden.count, 1);
            EXPECT_EQ(hidden.values[0], showedBack ? 20 : 50);
            EXPECT_EQ(modelAccessErrors, 0);
        }
    }
}

}  // namespace test_formsequencer
