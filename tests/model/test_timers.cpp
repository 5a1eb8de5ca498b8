// The timer list, the main-screen items of the flight modes, and the timer
// records' own operations that need no switch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modeltest.h"
#include "runtime/utils.h"

namespace test_timers {

namespace {

// Opens the model access for the test's lifetime.
struct Access {
    // The destructor clears the flag itself, so the access also closes when a failed ASSERT leaves
    // the test early.
    Access() { Model::startEditing(); }
    ~Access() { modelEditing = false; }
};

// A model with `modes` flight modes (copied from the first).
void withModes(Model& m, int modes)
{
    // Starts at 1 because a new model already has one flight mode. A failed ASSERT leaves only
    // this helper, not the calling test.
    for (int i = 1; i < modes; i++)
        ASSERT_EQ(m.copyFlightMode(0), 0);
}

std::vector<int> timerIds(const Model& m)
{
    std::vector<int> out;
    for (unsigned i = 0; i < m.timers.count; i++)
        out.push_back(m.timers.data[i].id);
    return out;
}

// The items of every flight mode as "kind:id" lists, "|" between modes.
std::string items(const Model& m)
{
    // The flags are printed whole, so an item with an extra flag such as double size would show a
    // different number. Three empty lists give "||". The param does not appear.
    std::string s;
    for (int k = 0; k < m.flightModeCount; k++) {
        if (k)
            s += "|";
        const Vector<TimerTelemList>& v = m.flightModes[k].displayedItems;
        for (unsigned i = 0; i < v.count; i++)
            s += (i ? " " : "") + std::to_string(v.data[i].flags) + ":" + std::to_string(v.data[i].id);
    }
    return s;
}

Timer timerWithReset(ResetType r)
{
    Timer t;
    // Only the reset bits are replaced; the other flags keep what the constructor set.
    t.flags = static_cast<uint8_t>((t.flags & ~TIMER_RESET_MASK) | r);
    return t;
}

}  // namespace

// ---- the timer list ---------------------------------------------------------------

TEST(ModelTimers, AccessorsGiveNothingOutsideTheModelAccess)
{
    Model m(24);
    {
        Access open;
        Timer t;
        ASSERT_EQ(m.addTimer(t), 0);
        ASSERT_EQ(m.addTimer(t), 0);
    }
    ASSERT_FALSE(modelEditing);
    EXPECT_EQ(m.getTimer(0), nullptr);
    EXPECT_EQ(m.getTimerById(1), nullptr);
    EXPECT_EQ(m.getTimerIndexById(2), -1);
    // A time that differs from the initial one, so that a reset by clearTimers would show.
    m.timers.data[0].time = 5;
    m.deleteTimer(0);
    m.clearTimers(true);
    EXPECT_EQ(m.timers.count, 2);
    EXPECT_EQ(m.timers.data[0].time, 5);

    // From here to the end of the test the access is open again.
    Access open;
    EXPECT_EQ(m.getTimer(1), &m.timers.data[1]);
    EXPECT_EQ(m.getTimer(2), nullptr);
    EXPECT_EQ(m.getTimer(-1), nullptr);
    EXPECT_EQ(m.getTimerById(2), &m.timers.data[1]);
    EXPECT_EQ(m.getTimerById(3), nullptr);
    EXPECT_EQ(m.getTimerIndexById(2), 1);
    EXPECT_EQ(m.getTimerIndexById(0), -1);
}

TEST(ModelTimers, LookupByIdGivesTheFirstMatch)
{
    Model m(24);
    Access open;
    // The timers are appended directly because addTimer assigns its own ids and would not create
    // the duplicate 7.
    for (int16_t id : {4, 7, 7}) {
        Timer t;
        t.id = id;
        m.timers.append(t);
    }
    EXPECT_EQ(m.getTimerIndexById(7), 1);
    EXPECT_EQ(m.getTimerById(7), &m.timers.data[1]);
}

TEST(ModelTimers, AddGivesTheHighestIdPlusOneAndATimerItemInEveryFlightMode)
{
    for (bool common : {true, false}) {
        SCOPED_TRACE(common ? "G-Telem set" : "G-Telem clear");
        Model m(24);
        withModes(m, 3);
        // A new model has the G-Telem flag set, so only the other case has to change it.
        if (!common)
            m.commonFlags &= ~COMMON_G_TELEM;
        Access open;
        Timer t;
        t.id = 99;  // the argument's id does not count
        ASSERT_EQ(m.addTimer(t), 0);
        EXPECT_EQ(timerIds(m), (std::vector<int>{1}));
        EXPECT_EQ(items(m), "1:1|1:1|1:1");

        // The timer and its items are renumbered together. Otherwise deleteTimer, which finds the
        // items by the timer's id, would leave the old ones behind and the last check would fail.
        m.timers.data[0].id = 5;
        for (int k = 0; k < 3; k++)
            m.flightModes[k].displayedItems.data[0].id = 5;
        ASSERT_EQ(m.addTimer(t), 0);
        EXPECT_EQ(timerIds(m), (std::vector<int>{5, 6}));

        // With only timer 6 left, the next one is 7; with none, 1 again.
        m.deleteTimer(0);
        ASSERT_EQ(m.addTimer(t), 0);
        EXPECT_EQ(timerIds(m), (std::vector<int>{6, 7}));
        m.deleteTimer(1);
        m.deleteTimer(0);
        ASSERT_EQ(m.addTimer(t), 0);
        EXPECT_EQ(timerIds(m), (std::vector<int>{1}));
        // A single item in each mode shows that the items of the deleted timers 5, 6 and 7 went
        // with them.
        EXPECT_EQ(items(m), "1:1|1:1|1:1");
    }
}

TEST(ModelTimers, AddRefusesTheEleventhTimerWithoutAnyItem)
{
    Model m(24);
    withModes(m, 3);
    Access open;
    Timer t;
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(m.addTimer(t), 0);
    // The limit has to be checked before any item is added, or the flight modes would keep an item
    // for a timer that does not exist.
    std::string before = items(m);
    EXPECT_EQ(m.addTimer(t), 1);
    EXPECT_EQ(m.timers.count, 10);
    EXPECT_EQ(items(m), before);
}

TEST(ModelTimers, DeleteRemovesTheTimersItemsAndThenTheTimer)
{
    Model m(24);
    withModes(m, 3);
    Access open;
    Timer t;
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(m.addTimer(t), 0);
    // A telemetry item with the same id as timer 2. It has to survive the deletion of that timer,
    // because items are matched by kind as well as id.
    m.flightModes[1].displayedItems.append(TimerTelemList{DISPLAYED_TELEMETRY, 2, 0});
    std::string before = items(m);
    // The argument is an index, not an id: 3 is the id of the last timer but lies past the end of
    // the list, so nothing may change.
    m.deleteTimer(5);
    m.deleteTimer(3);
    m.deleteTimer(-1);
    EXPECT_EQ(timerIds(m), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(items(m), before);

    // Index 1 holds timer 2; the items 1:2 go from every mode, while 2:2 stays.
    m.deleteTimer(1);
    EXPECT_EQ(timerIds(m), (std::vector<int>{1, 3}));
    EXPECT_EQ(items(m), "1:1 1:3|1:1 1:3 2:2|1:1 1:3");
}

// Short timers are cleared on every call and long ones only when asked for. A timer with reset
// type 2 is left alone even then. Clearing puts the time back to the initial time, closes the lap
// list with -1 and zeroes the laps.
TEST(ModelTimers, ClearResetsTheTimersOfTheirResetType)
{
    struct Case {
        ResetType type;
        bool longToo;
        bool reset;
    };
    const Case cases[] = {
        {RESET_SHORT, false, true},
        {RESET_SHORT, true, true},
        {RESET_LONG, false, false},
        {RESET_LONG, true, true},
        {static_cast<ResetType>(2), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("reset type " + std::to_string(c.type) + (c.longToo ? " with long" : ""));
        Model m(24);
        Timer t = timerWithReset(c.type);
        t.initTime = 60000;
        t.time = 1234;
        t.lapCount = 3;
        t.laps[0] = 77;
        m.timers.append(t);
        Access open;
        m.clearTimers(c.longToo);
        const Timer& r = m.timers.data[0];
        EXPECT_EQ(r.time, c.reset ? 60000 : 1234);
        EXPECT_EQ(r.lapCount, c.reset ? -1 : 3);
        EXPECT_EQ(r.laps[0], c.reset ? 0 : 77);
    }
}

// ---- main-screen items ---------------------------------------------------------------

TEST(DisplayedItems, AddGoesToOneFlightModeOrToAllWithGTelem)
{
    struct Case {
        bool common;
        int mode;
        int result;
        const char* after;
    };
    // The result is 0 on success and 4 for a mode that does not exist. The mode is checked even
    // with G-Telem set, although the item then goes to all three modes.
    const Case cases[] = {
        {false, 1, 0, "|2:-7|"},        {false, 2, 0, "||2:-7"}, {true, 1, 0, "2:-7|2:-7|2:-7"},
        {true, 0, 0, "2:-7|2:-7|2:-7"}, {false, 3, 4, "||"},     {true, -1, 4, "||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.common ? "common, mode " : "per mode, mode ") + std::to_string(c.mode));
        Model m(24);
        withModes(m, 3);
        if (!c.common)
            m.commonFlags &= ~COMMON_G_TELEM;
        EXPECT_EQ(m.addDisplayedItem(c.mode, DISPLAYED_TELEMETRY, -7), c.result);
        EXPECT_EQ(items(m), c.after);
        if (c.result == 0) {
            const TimerTelemList& it = m.flightModes[c.mode].displayedItems.data[0];
            EXPECT_EQ(it.id, -7);  // widened with its sign
            EXPECT_EQ(it.param, 0);
        }
    }
}

// With G-Telem the lists have to be equally long, and for every kind of add each target list needs
// room. Both must be known before the first append; a refusal found at the last mode would
// otherwise leave the item in the earlier ones. The result is then 1.
TEST(DisplayedItems, RefusedAddLeavesEveryListAsItWas)
{
    struct Case {
        const char* name;
        bool common;
        void (*prepare)(Model&);
        // The lambdas capture nothing, so plain function pointers are enough. The last row calls
        // the overload without a mode, which addresses every mode even with G-Telem clear.
        int (*op)(Model&);
    };
    const Case cases[] = {
        {"G-Telem, mode 2 one item fewer", true,
         [](Model& m) {
             m.flightModes[0].displayedItems.append(TimerTelemList{DISPLAYED_TILE, 3, 0});
             m.flightModes[2].displayedItems.append(TimerTelemList{DISPLAYED_TILE, 3, 0});
         },
         [](Model& m) { return m.addDisplayedItem(0, DISPLAYED_TIMER, 4); }},
        {"G-Telem, mode 3 one item more", true,
         [](Model& m) {
             m.flightModes[2].displayedItems.append(TimerTelemList{DISPLAYED_TILE, 3, 0});
         },
         [](Model& m) { return m.addDisplayedItem(1, DISPLAYED_TIMER, 4); }},
        {"G-Telem, all lists full", true,
         [](Model& m) {
             for (int k = 0; k < 3; k++)
                 while (m.flightModes[k].displayedItems.count < MAX_DISPLAYED_ITEMS)
                     m.flightModes[k].displayedItems.append(TimerTelemList{DISPLAYED_TILE, 1, 0});
         },
         [](Model& m) { return m.addDisplayedItem(0, DISPLAYED_TIMER, 4); }},
        {"per mode, its list full", false,
         [](Model& m) {
             while (m.flightModes[1].displayedItems.count < MAX_DISPLAYED_ITEMS)
                 m.flightModes[1].displayedItems.append(TimerTelemList{DISPLAYED_TILE, 1, 0});
         },
         [](Model& m) { return m.addDisplayedItem(1, DISPLAYED_TIMER, 4); }},
        {"every mode, the last list full", false,
         [](Model& m) {
             while (m.flightModes[2].displayedItems.count < MAX_DISPLAYED_ITEMS)
                 m.flightModes[2].displayedItems.append(TimerTelemList{DISPLAYED_TILE, 1, 0});
         },
         [](Model& m) { return m.addDisplayedItem(DISPLAYED_TIMER, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        withModes(m, 3);
        if (!c.common)
            m.commonFlags &= ~COMMON_G_TELEM;
        c.prepare(m);
        std::string before = items(m);
        EXPECT_EQ(c.op(m), 1);
        EXPECT_EQ(items(m), before);
    }
}

// The overload without a mode does not compare the list lengths: the same imbalance that makes the
// G-Telem add return 1 is accepted here.
TEST(DisplayedItems, AddToEveryFlightModeIgnoresDifferentCounts)
{
    Model m(24);
    withModes(m, 3);
    m.flightModes[1].displayedItems.append(TimerTelemList{DISPLAYED_TILE, 3, 0});
    EXPECT_EQ(m.addDisplayedItem(DISPLAYED_LUA, 9), 0);
    EXPECT_EQ(items(m), "4:9|3:3 4:9|4:9");
}

// With G-Telem the mode argument is ignored, even 7, and each list that is long enough loses the
// item at that index. Without it only the given mode is changed, and a mode or index out of range
// does nothing.
TEST(DisplayedItems, DeleteByIndexActsOnOneModeOrEveryModeHoldingTheIndex)
{
    struct Case {
        bool common;
        int mode;
        int item;
        const char* after;
    };
    // Mode 1 holds 3 items, mode 2 two, mode 3 one.
    const Case cases[] = {
        {true, 0, 1, "3:0 3:2|3:10|3:20"},
        {true, 7, 0, "3:1 3:2|3:11|"},
        {true, 0, 3, "3:0 3:1 3:2|3:10 3:11|3:20"},
        {false, 1, 0, "3:0 3:1 3:2|3:11|3:20"},
        {false, 2, 1, "3:0 3:1 3:2|3:10 3:11|3:20"},
        {false, 3, 0, "3:0 3:1 3:2|3:10 3:11|3:20"},
        {false, -1, 0, "3:0 3:1 3:2|3:10 3:11|3:20"},
        {false, 0, -1, "3:0 3:1 3:2|3:10 3:11|3:20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.common ? "common" : "per mode") + " mode " + std::to_string(c.mode)
                     + " item " + std::to_string(c.item));
        Model m(24);
        withModes(m, 3);
        // Ids are ten times the mode plus the index, so the expected text shows which item of
        // which mode went: 0 1 2, then 10 11, then 20.
        for (int k = 0; k < 3; k++)
            for (int i = 0; i < 3 - k; i++)
                m.flightModes[k].displayedItems.append(TimerTelemList{DISPLAYED_TILE, 10 * k + i, 0});
        if (!c.common)
            m.commonFlags &= ~COMMON_G_TELEM;
        m.deleteDisplayedItemByIndex(c.mode, c.item);
        EXPECT_EQ(items(m), c.after);
    }
}

TEST(DisplayedItems, DeleteByKindAndIdRemovesEveryMatchOfEveryMode)
{
    Model m(24);
    withModes(m, 3);
    // The kind is compared without the double-size flag and the param is ignored, so three of
    // these items match timer 7. The last two ids have the same low 16 bits; deleting -1 must
    // leave 65535, which requires a comparison at full width.
    const TimerTelemList start[] = {
        {DISPLAYED_TIMER, 7, 0},     {DISPLAYED_TIMER | DISPLAYED_DBL_SIZE, 7, 0},
        {DISPLAYED_TELEMETRY, 7, 0}, {DISPLAYED_TIMER, 8, 0},
        {DISPLAYED_TIMER, 7, 3},     {DISPLAYED_TIMER, -1, 0},
        {DISPLAYED_TIMER, 65535, 0},
    };
    for (int k = 0; k < 3; k++)
        for (const TimerTelemList& t : start)
            m.flightModes[k].displayedItems.append(t);
    m.deleteDisplayedItem(DISPLAYED_TIMER, 7);
    m.deleteDisplayedItem(DISPLAYED_TIMER, -1);
    EXPECT_EQ(items(m), "2:7 1:8 1:65535|2:7 1:8 1:65535|2:7 1:8 1:65535");
}

TEST(DisplayedItems, GetChecksBothIndexes)
{
    Model m(24);
    withModes(m, 3);
    m.flightModes[1].displayedItems.append(TimerTelemList{DISPLAYED_TILE, 5, 0});
    // The item index comes first and the flight mode second.
    EXPECT_EQ(m.getDisplayedItem(0, 1), &m.flightModes[1].displayedItems.data[0]);
    EXPECT_EQ(m.getDisplayedItem(1, 1), nullptr);
    EXPECT_EQ(m.getDisplayedItem(-1, 1), nullptr);
    EXPECT_EQ(m.getDisplayedItem(0, 0), nullptr);
    EXPECT_EQ(m.getDisplayedItem(0, 3), nullptr);
    EXPECT_EQ(m.getDisplayedItem(0, -1), nullptr);
}

// ---- timer records ----------------------------------------------------------------------

TEST(TimerRecord, ConstructedAndSetValuesStateIsAtRestWithSwitchMemorySet)
{
    Timer t;
    // The switch memory starts as on, so a start switch that is already on at the first cycle does
    // not count as a rising edge.
    EXPECT_EQ(t.flags, TIMER_SWITCH_WAS_ON);
    EXPECT_EQ(t.lapCount, -1);

    SwitchItem start(false, false);
    start.id = 12;
    SwitchItem reset(false, false);
    reset.id = 13;
    // Sets every flag except the one expected at rest, so the check below shows which bits
    // setValues clears and which it sets.
    t.flags = 0xFF & ~TIMER_SWITCH_WAS_ON;  // bit 7 is kept, run-time bits cleared
    t.time = 5;
    t.lapCount = 4;
    t.laps[0] = 9;
    t.setValues(String("Flight"), 300000, 0, TIMER_LAPS, REPORT_VOICE2, start, RESET_LONG, VIB_VIBRATION_ONLY,
                -1, reset);
    EXPECT_EQ(text(t.label), "Flight");
    EXPECT_EQ(t.initTime, 300000);
    EXPECT_EQ(t.destTime, 0);
    // The timer type sits in the low four bits and the report type above it.
    EXPECT_EQ(t.type, TIMER_LAPS | REPORT_VOICE2 << 4);
    EXPECT_EQ(t.startSwitch.id, 12);
    EXPECT_EQ(t.resetSwitch.id, 13);
    // The reset type is in the lowest bits and the vibration setting starts at bit 2; bit 7 comes
    // through from before the call.
    EXPECT_EQ(t.flags, 0x80 | TIMER_SWITCH_WAS_ON | RESET_LONG | VIB_VIBRATION_ONLY << 2);
    EXPECT_EQ(t.modeBinding, -1);
    EXPECT_EQ(t.time, 300000);
    EXPECT_EQ(t.lapCount, -1);
    EXPECT_EQ(t.laps[0], 0);
}

// A lap is read only for a lap timer and only when its index lies from 0 to below both the lap
// count and 40. Otherwise the current time is split and the result is false.
TEST(TimerRecord, GetTimeSplitsTheCurrentTimeOrAStoredLap)
{
    struct Case {
        int32_t time;
        uint8_t type;
        int8_t lapCount;
        int8_t lap;
        bool lapRead;
        int hour, minute, second, ms;
    };
    // laps[1] is 12345 (0.1 s): 20 min 34.5 s.
    const Case cases[] = {
        {3723456, TIMER_STANDARD, -1, -1, false, 1, 2, 3, 456},
        {-3723456, TIMER_STANDARD, -1, -1, false, 1, 2, 3, 456},
        {1440000000, TIMER_STANDARD, -1, -1, false, 99, 0, 0, 0},
        {TIMER_LIMIT, TIMER_STANDARD, -1, -1, false, 99, 0, 0, 0},
        {5000, TIMER_LAPS, 2, 1, true, 0, 20, 34, 500},
        {5000, TIMER_LAPS, 2, 2, false, 0, 0, 5, 0},
        {5000, TIMER_LAPS, 2, -1, false, 0, 0, 5, 0},
        {5000, TIMER_FREE_RUNNING, 2, 1, false, 0, 0, 5, 0},
        {5000, TIMER_LAPS, 127, 100, false, 0, 0, 5, 0},  // never past the 40 stored laps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("time " + std::to_string(c.time) + " lap " + std::to_string(c.lap));
        Timer t;
        t.time = c.time;
        t.type = c.type;
        t.lapCount = c.lapCount;
        t.laps[1] = 12345;
        RTC_t out{};
        // A value left over from earlier use, to prove that getTime clears the day.
        out.day = 17;
        EXPECT_EQ(t.getTime(&out, c.lap), c.lapRead);
        EXPECT_EQ(out.day, 0);
        EXPECT_EQ(out.hour, c.hour);
        EXPECT_EQ(out.minute, c.minute);
        EXPECT_EQ(out.second, c.second);
        // The milliseconds are returned in reservedWord.
        EXPECT_EQ(out.reservedWord, c.ms);
    }
}

TEST(TimerRecord, ResetsActByResetType)
{
    for (ResetType r : {RESET_SHORT, RESET_LONG}) {
        Timer a = timerWithReset(r);
        a.initTime = 100;
        a.time = 5;
        a.lapCount = 2;
        // Copied before any reset, so both functions start from the same state and each must act
        // only on its own reset type.
        Timer b = a;
        a.resetShort();
        b.resetLong();
        EXPECT_EQ(a.time, r == RESET_SHORT ? 100 : 5);
        EXPECT_EQ(b.time, r == RESET_LONG ? 100 : 5);
        EXPECT_EQ(a.lapCount, r == RESET_SHORT ? -1 : 2);
        EXPECT_EQ(b.lapCount, r == RESET_LONG ? -1 : 2);
    }
}

// A timer without a start switch runs while the timers are started.
class FreeTimer : public ::testing::Test {
protected:
    // The started state is one global shared by the timers, so it is set before each test whatever
    // the previous one left.
    void SetUp() override { timerButtonState = 1; }
    Timer t;

    // Runs `cycles` steps of dt ms and lists the cycles (1-based) that
    // passed a whole second, consuming the bit as the announcer does.
    std::vector<int> run(int cycles, int dt = 20)
    {
        std::vector<int> passed;
        for (int i = 1; i <= cycles; i++) {
            t.updateTime(dt, false);
            if (t.flags & TIMER_SECOND_PASSED)
                passed.push_back(i);
            t.flags &= ~TIMER_SECOND_PASSED;
        }
        return passed;
    }
};

// The step from 60,000 to 59,980 changes the second too, but leaves the initial value and is
// therefore not marked. Cycle 50 reaches 59,000 exactly, still second 59, and only cycle 51 enters
// second 58.
TEST_F(FreeTimer, CountdownMarksEachWholeSecondButNotTheFirstStep)
{
    t.initTime = t.time = 60000;
    std::vector<int> passed = run(151);
    // 59,000 -> 58,980 is cycle 51; then every 50 cycles.
    EXPECT_EQ(passed, (std::vector<int>{51, 101, 151}));
    EXPECT_EQ(t.time, 60000 - 151 * 20);
    EXPECT_TRUE(t.flags & TIMER_RUNNING);
}

TEST_F(FreeTimer, CountdownFromAWholeSecondStillSkipsTheInitialValue)
{
    // The first step leaves the initial value: no mark even though 60 s became 59 s.
    t.initTime = t.time = 60000;
    EXPECT_EQ(run(1), (std::vector<int>{}));
    EXPECT_EQ(t.time, 59980);
    // Back at the initial value by a reset, the next step is unmarked again.
    t.time = 61000;
    // The initial time is still 60,000, so 61,000 counts as an ordinary value and the step to
    // 60,980 is marked.
    EXPECT_EQ(run(1), (std::vector<int>{1}));
}

// Seconds are truncated toward zero, so -500 and 20 both fall in second 0 and the change of sign
// has to be noticed separately. Reaching zero exactly also counts, from either side. At the limit
// the time is clamped: arriving there is marked once, resting there is not.
TEST_F(FreeTimer, WholeSecondBitOnSignChangesAndAtTheLimit)
{
    struct Case {
        const char* name;
        int32_t init, dest, time;
        int dt;
        bool passed;
        int32_t after;
    };
    const Case cases[] = {
        {"up through zero", -1000, 5000, -500, 520, true, 20},
        {"up within one second below zero", -5000, 5000, -980, 20, false, -960},
        {"up onto zero", -5000, 5000, -20, 20, true, 0},
        {"down through zero", 1000, -5000, 500, 520, true, -20},
        {"down onto zero", 5000, -5000, 20, 20, true, 0},
        {"up within one second", 0, 60000, 1000, 20, false, 1020},
        {"up to the limit", 0, 60000, TIMER_LIMIT - 1500, 2000, true, TIMER_LIMIT},
        {"resting at the limit", 0, 60000, TIMER_LIMIT, 20, false, TIMER_LIMIT},
        {"down to the limit", 0, -60000, -TIMER_LIMIT + 10, 20, true, -TIMER_LIMIT},
        {"resting at the lower limit", 0, -60000, -TIMER_LIMIT, 20, false, -TIMER_LIMIT},
        {"equal times count up", 1000, 1000, 1990, 20, true, 2010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh timer clears the flags of the previous row. The direction follows from the two
        // times set next: down when the destination is below the initial time, otherwise up, also
        // when they are equal.
        t = Timer();
        t.initTime = c.init;
        t.destTime = c.dest;
        t.time = c.time;
        EXPECT_EQ(run(1, c.dt).size(), c.passed ? 1u : 0u);
        EXPECT_EQ(t.time, c.after);
    }
}

TEST_F(FreeTimer, StandsStillWhileTheTimersAreStoppedOrFrozen)
{
    t.initTime = t.time = 10000;
    t.flags |= TIMER_RUNNING;
    // Freezing holds the time even though the timers are started and this one is marked as
    // running.
    t.updateTime(20, true);
    EXPECT_EQ(t.time, 10000);
    timerButtonState = 0;
    t.updateTime(20, false);
    EXPECT_EQ(t.time, 10000);
    // Stopping the timers does clear the running flag, and a timer without a start switch does not
    // start them again.
    EXPECT_FALSE(t.flags & TIMER_RUNNING);
    EXPECT_EQ(timerButtonState, 0);
}

TEST_F(FreeTimer, WithoutResetSwitchNothingResets)
{
    t.initTime = 10000;
    t.time = 3000;
    t.flags |= TIMER_RUNNING;
    // Without a reset switch isReset is false, so checkReset must leave both the time and the
    // running flag alone.
    EXPECT_FALSE(t.isReset());
    t.checkReset();
    EXPECT_EQ(t.time, 3000);
    EXPECT_TRUE(t.flags & TIMER_RUNNING);
}

// ---- timers driven by their switches over many cycles -------------------------------------

namespace {

constexpr int START_CONTROL = 12;
constexpr int RESET_CONTROL = 13;

// Ties the switch to the configuration entry whose value setControl changes; both have to use the
// same index for a test to operate the switch.
void readControl(SwitchItem& s, int index)
{
    s.id = config.control.items[index].id;
    s.controlIndex = static_cast<uint8_t>(index);
    s.flags |= SWITCH_PROP_ALLOWED | SWITCH_PROPORTIONAL | SWITCH_FULL_RANGE;
}

void setControl(int index, bool on)
{
    config.control.items[index].value = on ? 4000 : -4000;
}

// A timer started by control START_CONTROL and reset by RESET_CONTROL,
// both off at the start, the timers stopped.
class SwitchedTimer : public ::testing::Test {
protected:
    Timer t;

    void SetUp() override
    {
        timerButtonState = 0;
        readControl(t.startSwitch, START_CONTROL);
        readControl(t.resetSwitch, RESET_CONTROL);
        setControl(START_CONTROL, false);
        setControl(RESET_CONTROL, false);
    }

    // n cycles of 20 ms with the start switch as given, as Model::updateTimers
    // drives them (the step, then the reset switch).
    void run(bool on, int n, bool frozen = false)
    {
        // The switch is set before the first step, so an edge falls into the first of the n cycles
        // and that cycle is already counted.
        setControl(START_CONTROL, on);
        for (int i = 0; i < n; i++) {
            t.updateTime(20, frozen);
            t.checkReset();
        }
    }
};

}  // namespace

TEST_F(SwitchedTimer, StartsOnARisingEdgeOnly)
{
    t.initTime = t.time = 60000;
    // On from the start: no edge, as after construction.
    run(true, 10);
    EXPECT_EQ(t.time, 60000);
    EXPECT_EQ(timerButtonState, 0);
    // One cycle with the switch off clears the switch memory; without it the next run would have
    // no rising edge.
    run(false, 1);
    run(true, 50);
    // The edge starts the timers as a whole and not only this one. 50 cycles of 20 ms then take
    // one second from 60,000.
    EXPECT_EQ(timerButtonState, 1);
    EXPECT_EQ(t.time, 59000);
    EXPECT_TRUE(t.flags & TIMER_RUNNING);
}

// The first 50 cycles bring every type to 1000. With the switch off the standard timer stays
// there, while the other two run on for 50 more cycles to 2000.
TEST_F(SwitchedTimer, StandardStopsWithItsSwitchFreeRunningKeepsOn)
{
    struct Case {
        TimerType type;
        int32_t afterOff;
    };
    const Case cases[] = {
        {TIMER_STANDARD, 1000},
        {TIMER_FREE_RUNNING, 2000},
        {TIMER_LAPS, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        t = Timer();
        SetUp();
        t.type = c.type;
        // A destination above the initial time makes the timer count up.
        t.destTime = 600000;
        run(false, 1);
        run(true, 50);
        run(false, 50);
        EXPECT_EQ(t.time, c.afterOff);
        // The timer key stops every timer; the switch going on again restarts them.
        timerButtonState = 0;
        run(false, 10);
        EXPECT_EQ(t.time, c.afterOff);
        // After the global stop even a free-running timer has lost its running flag.
        EXPECT_FALSE(t.flags & TIMER_RUNNING);
        run(true, 5);
        EXPECT_EQ(timerButtonState, 1);
    }
}

// Running needs an edge seen since the last stop, not just a switch that is on. The two runs in
// the middle therefore add nothing, and only off and on again adds the next 200 ms.
TEST_F(SwitchedTimer, SwitchAlreadyOnWaitsForTheNextEdgeAfterTheTimersStopped)
{
    t.destTime = 600000;
    run(false, 1);
    run(true, 10);
    EXPECT_EQ(t.time, 200);
    timerButtonState = 0;
    run(true, 10);
    EXPECT_EQ(t.time, 200);
    // The timer key starts the timers again: this timer still waits for its edge.
    timerButtonState = 1;
    run(true, 10);
    EXPECT_EQ(t.time, 200);
    run(false, 1);
    run(true, 10);
    EXPECT_EQ(t.time, 400);
}

TEST_F(SwitchedTimer, LapsArmOnTheFirstStartAndStoreUpToForty)
{
    t.type = TIMER_LAPS;
    t.initTime = t.time = 0;
    t.destTime = 3600000;
    run(false, 1);
    run(true, 10);  // the first start opens the list and records nothing
    EXPECT_EQ(t.lapCount, 0);
    EXPECT_EQ(t.time, 200);
    // Storing a lap puts the time back to the initial one, so each lap is the on-phase before it
    // plus 100 ms. The third lap is 20 on cycles and 5 off cycles: 400 + 100 ms, stored as 5
    // tenths.
    for (int lap = 0; lap < 45; lap++) {
        run(false, 5);              // a lap timer runs on while its switch is off
        run(true, (lap + 1) * 10);  // each switch-on ends a lap
    }
    // 45 switch-ons follow the first start, but the count stops at the size of the lap list.
    EXPECT_EQ(t.lapCount, TIMER_MAX_LAPS);
    // Lap k lasted the previous on-phase (200 ms at least) and 5 off cycles.
    EXPECT_EQ(t.laps[0], 3);
    EXPECT_EQ(t.laps[1], 3);
    EXPECT_EQ(t.laps[2], 5);
    EXPECT_EQ(t.laps[39], 79);
    // Laps 41 to 45 are not stored and do not restart the time.
    EXPECT_EQ(t.time, 8000 + 8300 + 8500 + 8700 + 8900 + 9100);
    RTC_t out{};
    EXPECT_TRUE(t.getTime(&out, 39));
    // The last lap holds 79 tenths of a second, read back as 7 s and 900 ms.
    EXPECT_EQ(out.second, 7);
    EXPECT_EQ(out.reservedWord, 900);
}

// A lap is the time since the initial time, in tenths of a second and capped at 36000. Here the
// initial time is 1000, so the lap is exactly 3,600,000 ms.
TEST_F(SwitchedTimer, LapLongerThanAnHourIsStoredAsOneHour)
{
    t.type = TIMER_LAPS;
    t.initTime = 1000;
    t.destTime = 2000;
    // The lap list is already open with two laps, so the next edge stores into laps[2] instead of
    // just opening the list.
    t.lapCount = 2;
    t.time = 1000 + 3600000;
    run(false, 1);
    run(true, 1);
    EXPECT_EQ(t.laps[2], 36000);
    EXPECT_EQ(t.lapCount, 3);
    // In the cycle of the edge the time first returns to 1000 and then counts its 20 ms.
    EXPECT_EQ(t.time, 1020);
    run(false, 1);
    t.time = 1000 + 3599999;
    run(true, 1);
    // The lap is stored before this cycle's 20 ms are added and its fraction is dropped: 3,599,999
    // ms gives 35999, whereas 20 ms more would reach 36000.
    EXPECT_EQ(t.laps[3], 35999);
}

TEST_F(SwitchedTimer, ResetSwitchHeldOnRestartsEveryCycle)
{
    t.initTime = t.time = 30000;
    run(false, 1);
    run(true, 50);
    EXPECT_EQ(t.time, 29000);
    setControl(RESET_CONTROL, true);
    EXPECT_TRUE(t.isReset());
    // In each cycle the step takes 20 ms and checkReset puts them back, so the time reads 30,000
    // after every cycle. The timer keeps running because its start switch is on.
    run(true, 25);
    EXPECT_EQ(t.time, 30000);
    EXPECT_TRUE(t.flags & TIMER_RUNNING);
    setControl(RESET_CONTROL, false);
    run(true, 1);
    EXPECT_EQ(t.time, 29980);
    // With the start switch off the reset also stops the timer.
    t.type = TIMER_FREE_RUNNING;
    setControl(RESET_CONTROL, true);
    run(false, 3);
    EXPECT_EQ(t.time, 30000);
    EXPECT_FALSE(t.flags & TIMER_RUNNING);
    setControl(RESET_CONTROL, false);
    // With the reset released the timer stays at rest until the next edge of its start switch.
    run(false, 3);
    EXPECT_EQ(t.time, 30000);
}

TEST_F(SwitchedTimer, FrozenTimerTakesTheEdgeButDoesNotCount)
{
    t.destTime = 600000;
    // The timers are started beforehand, so the freeze alone must keep the time at 0.
    timerButtonState = 1;
    run(false, 1);
    run(true, 10, true);
    EXPECT_EQ(t.time, 0);
    EXPECT_TRUE(t.flags & TIMER_SWITCH_WAS_ON);
    // The edge is gone: still on after the freeze, it waits for the next one.
    run(true, 10);
    EXPECT_EQ(t.time, 0);
    run(false, 1);
    run(true, 10);
    EXPECT_EQ(t.time, 200);
}

// The first step away from the initial time is not marked, so 4980 is missing from the countdown.
// Near zero the truncation shows: -1000 to -980 changes from second -1 to 0 and is marked, and
// reaching 0 is marked again. The destination does not stop the timer.
TEST_F(SwitchedTimer, WholeRunsMarkEverySecondAndRunPastTheirDestination)
{
    struct Case {
        const char* name;
        int32_t init, dest;
        int cycles;
        std::vector<int> marks;
        int32_t end;
    };
    const Case cases[] = {
        {"countdown through zero", 5000, 0, 300, {3980, 2980, 1980, 980, 0, -1000}, -1000},
        {"count-up", 0, 3000, 200, {1000, 2000, 3000, 4000}, 4000},
        {"count-up from below zero (seconds truncate toward zero)", -2000, 1000, 150, {-980, 0, 1000}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t = Timer();
        // Reconnects the switches that the new Timer lacks and turns both controls off.
        SetUp();
        t.initTime = t.time = c.init;
        t.destTime = c.dest;
        run(false, 1);
        setControl(START_CONTROL, true);
        std::vector<int> marks;
        // Written out instead of calling run(), because the mark has to be read and cleared after
        // every single cycle.
        for (int i = 1; i <= c.cycles; i++) {
            t.updateTime(20, false);
            t.checkReset();
            if (t.flags & TIMER_SECOND_PASSED)
                marks.push_back(t.time);
            t.flags &= ~TIMER_SECOND_PASSED;
        }
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(t.time, c.end);
    }
}

}  // namespace test_timers
