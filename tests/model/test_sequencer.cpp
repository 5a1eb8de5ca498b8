// The sequencer: its point lists, interpolation and the runs a switch drives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modeltest.h"

namespace test_sequencer {

namespace {

struct Point {
    // Tenths of a second, while the sequencer's own time runs in milliseconds: a point at 100 is
    // reached at 10000.
    uint16_t time;
    // Percent, where 1 % is 40 units of output: 100 gives 4000.
    int8_t value;
};

// Writes the arrays directly instead of going through insertPoint, which lets a test build lists
// that are out of order. Nothing checks the count here, so callers must stay within
// SEQ_MAX_POINTS.
void setPoints(SequencerCurve& c, std::initializer_list<Point> points)
{
    c = SequencerCurve();
    for (const Point& p : points) {
        c.times[c.count] = p.time;
        c.values[c.count] = p.value;
        c.count++;
    }
}

// Renders a list as "time:value" pairs, such as "10:1 20:2", so one comparison covers count, order
// and contents. An empty list gives an empty string.
std::string curve(const SequencerCurve& c)
{
    std::string s;
    for (unsigned i = 0; i < c.count; i++)
        s += (i ? " " : "") + std::to_string(c.times[i]) + ":" + std::to_string(c.values[i]);
    return s;
}

}  // namespace

// Runs the same steps on the forward and the return list and checks that the list not addressed
// stays empty.
TEST(SequencerPoints, InsertKeepsTimesAscendingAndIgnoresDuplicatesAndOverflow)
{
    for (bool back : {false, true}) {
        SCOPED_TRACE(back ? "return list" : "forward list");
        Sequencer s;
        auto insert = [&](unsigned short t, signed char v) {
            if (back)
                s.insertPointBack(t, v);
            else
                s.insertPoint(t, v);
        };
        const SequencerCurve& c = back ? s.back : s.forward;
        const SequencerCurve& other = back ? s.forward : s.back;
        insert(50, 10);
        insert(10, -20);
        insert(30, 5);
        insert(30, 99);    // present: the old value stays
        insert(10000, 1);  // above 9999
        insert(9999, 100);
        insert(0, -100);
        EXPECT_EQ(curve(c), "0:-100 10:-20 30:5 50:10 9999:100");
        EXPECT_EQ(other.count, 0);
        // Five points are present, so times 100 to 110 fill the list to 16. The loop ends only
        // when the list is full, which is why every insert uses a new time.
        for (int i = 0; c.count < SEQ_MAX_POINTS; i++)
            insert(static_cast<unsigned short>(100 + i), 1);
        insert(60, 7);  // a 17th point
        EXPECT_EQ(c.count, SEQ_MAX_POINTS);
        // 60 would have landed at index 4, between 50 and 100. Finding 100 there and 9999 still at
        // the end shows that the full list neither shifted nor lost a point.
        EXPECT_EQ(c.times[4], 100);
        EXPECT_EQ(c.times[15], 9999);
    }
}

TEST(SequencerPoints, DeleteMovesLaterPointsDown)
{
    Sequencer s;
    setPoints(s.forward, {{10, 1}, {20, 2}, {30, 3}});
    setPoints(s.back, {{10, 1}, {20, 2}});
    // Indices equal to the count and below 0 must change nothing; the return list's turn is
    // covered by its final comparison.
    s.deletePoint(3);
    s.deletePoint(-1);
    s.deletePointBack(2);
    EXPECT_EQ(curve(s.forward), "10:1 20:2 30:3");
    s.deletePoint(0);
    EXPECT_EQ(curve(s.forward), "20:2 30:3");
    s.deletePointBack(1);
    EXPECT_EQ(curve(s.back), "10:1");
}

// An empty list answers -1. 50 lies 10 away from both 40 and 60 and takes index 0; 81 is nearer to
// 100 than to 60 and takes index 2. Times outside the list take the nearest end.
TEST(SequencerPoints, NearestTimeTakesTheLowerIndexOnATie)
{
    Sequencer s;
    EXPECT_EQ(s.getNearestTimeIndex(50), -1);
    EXPECT_EQ(s.getNearestTimeIndexBack(50), -1);
    setPoints(s.forward, {{40, 0}, {60, 0}, {100, 0}});
    setPoints(s.back, {{5, 0}});
    struct Case {
        int time;
        int index;
    };
    const Case cases[] = {{50, 0}, {51, 1}, {0, 0}, {80, 1}, {81, 2}, {20000, 2}, {-5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(s.getNearestTimeIndex(c.time), c.index) << c.time;
    EXPECT_EQ(s.getNearestTimeIndexBack(9999), 0);
}

// Sets flags and time by hand and reads the value without an update. Before the first point a
// segment starts from time 0 and value 0, so a point at 10.0 s with 100 % gives 1000 at 2.5 s.
TEST(SequencerPoints, InterpolationUsesTheActiveListFromAnImplicitStart)
{
    struct Case {
        const char* name;
        std::initializer_list<Point> forward;
        std::initializer_list<Point> back;
        uint8_t flags;
        int32_t time;
        int16_t value;
    };
    // Only the change within a segment is cut toward zero, not the result. Falling from 2000 to 0
    // over 300 ms, 1 ms in, the change is -6.67, cut to -6, hence 1994. In the long span 999000 *
    // 4000 exceeds 32 bits before the division. In the out-of-order list 3500 ms lies between 10
    // (-800) and 40 (4000): -800 + 4800 * 2500 / 3000 = 3200.
    const Case cases[] = {
        {"empty list", {}, {{10, 50}}, SEQ_FORWARD, 500, 0},
        {"from the implicit start", {{100, 100}}, {}, SEQ_FORWARD, 2500, 1000},
        {"at a point", {{10, 50}, {20, -50}}, {}, SEQ_FORWARD, 1000, 2000},
        {"falling, toward zero", {{10, 50}, {13, 0}}, {}, SEQ_FORWARD, 1001, 1994},
        {"rising negative, toward zero", {{3, -1}}, {}, SEQ_FORWARD, 100, -13},
        {"a first point at time 0", {{0, 50}, {10, 100}}, {}, SEQ_FORWARD, 0, 2000},
        {"beyond the last point", {{10, 50}}, {}, SEQ_FORWARD, 5000, 2000},
        {"backward without Asymm uses the forward list", {{10, 100}}, {{10, -100}}, 0, 500, 2000},
        {"backward with Asymm uses the return list", {{10, 100}}, {{10, -100}}, SEQ_ASYMM, 500, -2000},
        {"forward with Asymm uses the forward list",
         {{10, 100}},
         {{10, -100}},
         SEQ_ASYMM | SEQ_FORWARD,
         500,
         2000},
        {"long span without overflow", {{9999, 100}}, {}, SEQ_FORWARD, 999000, 3996},
        {"full swing over a long span", {{1, -100}, {9999, 100}}, {}, SEQ_FORWARD, 999800, 3999},
        {"a time before the start reads the last point", {{10, 50}, {20, -50}}, {}, SEQ_FORWARD, -100, -2000},
        // Times out of order (as a file may hold them): a segment runs from the point before.
        {"the first segment holding the time, out of order",
         {{30, 60}, {10, -20}, {40, 100}},
         {},
         SEQ_FORWARD,
         3500,
         3200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sequencer s;
        setPoints(s.forward, c.forward);
        setPoints(s.back, c.back);
        s.flags = c.flags;
        s.time = c.time;
        EXPECT_EQ(s.interpolatePoints(), c.value);
    }
}

// The state set here is a run in progress: 700 ms toward 4000 at 1000 ms is 2800. Without an
// assigned switch, one update must discard it.
TEST(SequencerRun, UnassignedSwitchForcesTimeAndValueToZero)
{
    Sequencer s;
    setPoints(s.forward, {{10, 100}});
    s.time = 700;
    s.value = 2800;
    s.flags = SEQ_FORWARD | SEQ_RUNNING;
    s.update(100);
    EXPECT_EQ(s.time, 0);
    EXPECT_EQ(s.value, 0);
}

// ---- runs driven by a switch over many cycles ------------------------------------------------

namespace {

constexpr int SWITCH_CONTROL = 12;

// A sequencer whose switch reads control SWITCH_CONTROL proportionally; the
// test moves that control.
class SequencerDriven : public ::testing::Test {
protected:
    Sequencer s;

    void SetUp() override
    {
        // The id and the index are taken from the same control, so that the switch follows the
        // entry run() moves.
        s.sw.id = config.control.items[SWITCH_CONTROL].id;
        s.sw.controlIndex = SWITCH_CONTROL;
        s.sw.flags |= SWITCH_PROP_ALLOWED | SWITCH_PROPORTIONAL | SWITCH_FULL_RANGE;
        // With an unassigned switch every update would give 0 and the runs below would test
        // nothing; a failure here keeps the test body from running.
        ASSERT_TRUE(s.sw.isAssigned());
    }

    // One cycle of dt ms per character: '1' switch on, '0' off; gives the
    // values after each cycle.
    std::vector<int> run(const char* pattern, int dt = 100)
    {
        std::vector<int> out;
        for (const char* p = pattern; *p; p++) {
            // The control is moved before the update, so a change in the pattern already acts in
            // its own cycle. The sequencer keeps its state between calls, so a second run() goes
            // on where the first one stopped.
            config.control.items[SWITCH_CONTROL].value = *p == '1' ? 4000 : -4000;
            s.update(dt);
            out.push_back(s.value);
        }
        return out;
    }

    static std::string repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }
};

// The start value itself is left out: ramp(0, 40, 3) is 40, 80, 120, matching a run whose first
// cycle has already moved.
std::vector<int> ramp(int from, int step, int count)
{
    std::vector<int> v;
    for (int i = 1; i <= count; i++)
        v.push_back(from + step * i);
    return v;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> v;
    for (const std::vector<int>& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

}  // namespace

// A cycle of 100 ms is one hundredth of the 10 s, hence 40 per cycle. The five extra cycles show
// that time stops at the last point and the running flag is cleared.
TEST_F(SequencerDriven, PlainRunsForwardToTheEndAndRestsThere)
{
    s.insertPoint(100, 100);  // 10.0 s, 100 %
    std::vector<int> v = run(repeat('1', 105).c_str());
    EXPECT_EQ(v, join({ramp(0, 40, 100), {4000, 4000, 4000, 4000, 4000}}));
    EXPECT_FALSE(s.flags & SEQ_RUNNING);
    EXPECT_EQ(s.time, 10000);
}

TEST_F(SequencerDriven, PlainSwitchedOffHalfWayRunsBackFromWhereItWas)
{
    s.insertPoint(100, 100);
    std::vector<int> v = run((repeat('1', 50) + repeat('0', 52)).c_str());
    // The way back retraces the same points from 2000, without a jump, and the two extra cycles
    // stay at 0.
    EXPECT_EQ(v, join({ramp(0, 40, 50), ramp(2000, -40, 50), {0, 0}}));
    EXPECT_EQ(s.time, 0);
    // On again: forward from the start.
    EXPECT_EQ(run("11"), (std::vector<int>{40, 80}));
}

TEST_F(SequencerDriven, AsymmReturnsAlongTheReturnListFromItsStart)
{
    s.flags = SEQ_ASYMM;
    s.insertPoint(100, 100);
    s.insertPointBack(50, -100);  // 5.0 s to -100 %
    std::vector<int> v = run((repeat('1', 50) + repeat('0', 52)).c_str());
    // Switching off leaves the forward list at 2000 and enters the return list at its implicit
    // start of 0, so the next value is -80: 100 ms of the 5000 ms to -4000. It then rests at
    // -4000, not at 0.
    EXPECT_EQ(v, join({ramp(0, 40, 50), ramp(0, -80, 50), {-4000, -4000}}));
    // On again: the forward list from time 0.
    EXPECT_EQ(run("11"), (std::vector<int>{40, 80}));
}

TEST_F(SequencerDriven, CycleRestsOneCycleAtTheEndAndTurnsAtOnceAtTheStart)
{
    s.flags = SEQ_CYCLE;
    s.insertPoint(5, 100);  // 0.5 s
    std::vector<int> v = run(repeat('1', 23).c_str());
    // 4000 appears twice at each turn at the top, while 0 appears once and is followed at once by
    // 800.
    EXPECT_EQ(v, (std::vector<int>{800,  1600, 2400, 3200, 4000, 4000, 3200, 2400, 1600, 800, 0,  800,
                                   1600, 2400, 3200, 4000, 4000, 3200, 2400, 1600, 800,  0,   800}));
    // Off on the way up: back along the points, then it stops.
    EXPECT_EQ(run("000000"), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(run("11"), (std::vector<int>{800, 1600}));
    EXPECT_EQ(run("000"), (std::vector<int>{800, 0, 0}));
}

TEST_F(SequencerDriven, CycleWithAsymmHoldsTheEndOfTheReturnListForOneCycle)
{
    s.flags = SEQ_CYCLE | SEQ_ASYMM;
    s.insertPoint(5, 100);
    s.insertPointBack(3, -50);  // 0.3 s to -50 %
    std::vector<int> v = run(repeat('1', 16).c_str());
    // The return list falls by a third of -2000 per cycle, cut toward zero: -666, -1333, -2000.
    // The second -2000 is the cycle it is held before the forward list starts again.
    EXPECT_EQ(v,
              (std::vector<int>{800, 1600, 2400, 3200, 4000, 4000, -666, -1333, -2000, -2000, 800, 1600, 2400,
                                3200, 4000, 4000}));
    // Off half way up: the return list from its start to its end, and rest.
    EXPECT_EQ(run("11"), (std::vector<int>{-666, -1333}));
    // The switch is still on: the return list reaches its end, holds it for one cycle and takes
    // the first step up, which the next run interrupts.
    EXPECT_EQ(run("111"), (std::vector<int>{-2000, -2000, 800}));
    // After 800 the return list starts from its own beginning, so -666 follows directly. With the
    // switch off its end value stays.
    EXPECT_EQ(run("000000"), (std::vector<int>{-666, -1333, -2000, -2000, -2000, -2000}));
}

TEST_F(SequencerDriven, FinishCompletesAStartedRun)
{
    s.flags = SEQ_FINISH;
    s.insertPoint(5, 100);
    // One cycle on: the whole forward list, then, the switch being off, the whole way back.
    std::vector<int> v = run(("1" + repeat('0', 13)).c_str());
    // With Finish the cycle that starts the run still gives 0, and movement begins one cycle
    // later. The end value stands for two cycles before the way back.
    EXPECT_EQ(v, (std::vector<int>{0, 800, 1600, 2400, 3200, 4000, 4000, 3200, 2400, 1600, 800, 0, 0, 0}));
    // On, and off again half way: the forward run still completes.
    v = run("1110000000000");
    // The values match the first run: how long the switch stays on does not matter once the run
    // has started.
    EXPECT_EQ(v, (std::vector<int>{0, 800, 1600, 2400, 3200, 4000, 4000, 3200, 2400, 1600, 800, 0, 0}));
}

TEST_F(SequencerDriven, FinishWithAsymmTakesTheReturnListAfterACompletedRun)
{
    s.flags = SEQ_FINISH | SEQ_ASYMM;
    s.insertPoint(3, 100);
    s.insertPointBack(2, -100);
    s.time = 200;  // as loaded: at rest at the end of the return list
    std::vector<int> v = run(("1" + repeat('0', 8)).c_str());
    // The first cycle still reads the return list at its end, -4000. Then the forward list climbs
    // in thirds of 4000, holds its end for one cycle, and the return list runs to -4000 and rests.
    EXPECT_EQ(v, (std::vector<int>{-4000, 1333, 2666, 4000, 4000, -2000, -4000, -4000, -4000}));
}

TEST_F(SequencerDriven, EmptyListsStayAtZero)
{
    struct Case {
        const char* name;
        uint8_t flags;
        // Adds a forward point at 0.5 s with 100 %; the return list is empty in all cases.
        bool forwardPoint;
        const char* pattern;
        std::vector<int> values;
    };
    const Case cases[] = {
        {"no points", 0, false, "1100", {0, 0, 0, 0}},
        {"no points, cycle and asymm", SEQ_CYCLE | SEQ_ASYMM, false, "1100", {0, 0, 0, 0}},
        {"asymm without return points drops to 0 when off",
         SEQ_ASYMM,
         true,
         "11100",
         {800, 1600, 2400, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s = Sequencer();
        // The fresh sequencer has lost its switch along with the old points and flags, so the
        // fixture's setup has to run again.
        SetUp();
        s.flags = c.flags;
        if (c.forwardPoint)
            s.insertPoint(5, 100);
        // In the last case switching off selects the empty return list, so the value falls from
        // 2400 to 0 in one cycle instead of running back.
        EXPECT_EQ(run(c.pattern), c.values);
        EXPECT_FALSE(s.flags & SEQ_RUNNING);
    }
}

TEST_F(SequencerDriven, CycleWithOnlyAReturnListRunsIt)
{
    s.flags = SEQ_CYCLE | SEQ_ASYMM;
    s.insertPointBack(2, 100);
    // The empty forward list accounts for the leading 0. The return list then covers its 200 ms in
    // two cycles of 2000 and the value stays at 4000 for the rest of the run.
    EXPECT_EQ(run("11111"), (std::vector<int>{0, 2000, 4000, 4000, 4000}));
}

TEST_F(SequencerDriven, WayBackGoesOnFromTheEndOfAShortenedList)
{
    // Half way back from 10 s, the point at 10 s is deleted: the way back goes on at once from
    // the end of what is left (2 s, 100 %) instead of standing there until the time gets back.
    s.insertPoint(20, 100);
    s.insertPoint(100, 50);
    run(repeat('1', 100).c_str());
    // 40 cycles back from 10 s is 6 s, halfway between 4000 at 2 s and 2000 at 10 s, hence 3000.
    EXPECT_EQ(run(repeat('0', 40).c_str()).back(), 3000);
    s.deletePoint(1);
    // The first cycle after the deletion already steps back from 2 s to 1.9 s, giving 3800; 19
    // steps of 200 and a final 0 fill the 20 cycles.
    EXPECT_EQ(run(repeat('0', 20).c_str()), join({ramp(4000, -200, 19), {0}}));
    EXPECT_FALSE(s.flags & SEQ_RUNNING);
}

}  // namespace test_sequencer
