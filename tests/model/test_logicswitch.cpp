// Logical switches: the input conditions, the logic types, rising and falling
// ramps and delays over cycles, the set/reset latch, disabled switches and a
// switch that reads itself.

#include <gtest/gtest.h>

#include <vector>

#include "switchtest.h"

namespace test_logicswitch {

namespace {

constexpr int P1 = 0, P2 = 1;

// Logical switch i of the current model, enabled, with two proportional
// inputs on P1 and P2.
LogicSwitch& prepare(int i, uint8_t cond1, uint8_t cond2, int32_t type)
{
    LogicSwitch& ls = config.model.logSwitches.data[i];
    ls.reset();
    ls.flags = LOGIC_ENABLED;
    ls.input1 = proportionalControl(P1);
    ls.input2 = proportionalControl(P2);
    ls.conditions = static_cast<uint8_t>(cond1 | cond2 << 4);
    ls.logicType = type;
    return ls;
}

// One model cycle of logical switch ls: evaluate, then publish.
int16_t cycle(LogicSwitch& ls, int16_t dt = 20)
{
    ls.updateValue(dt);
    ls.output = ls.nextOutput;
    return ls.output;
}

}  // namespace

TEST(LogicSwitch, ConditionsWithTheirDeadBand)
{
    struct Case {
        LogSwCondition condition;
        int16_t value, previous, compare, expected;
    };
    const Case cases[] = {
        {LOGSW_GREATER, 1100, -4000, 1000, -4000},  // within the band: stays off
        {LOGSW_GREATER, 1101, -4000, 1000, 4000},
        {LOGSW_GREATER, 900, 4000, 1000, 4000},  // within the band: stays on
        {LOGSW_GREATER, 899, 4000, 1000, -4000},
        {LOGSW_LESS, 899, -4000, 1000, 4000},
        {LOGSW_LESS, 950, 4000, 1000, 4000},
        {LOGSW_LESS, 950, -4000, 1000, -4000},
        {LOGSW_LESS, 1101, 4000, 1000, -4000},
        {LOGSW_ABS_LESS, -899, -4000, 1000, 4000},
        {LOGSW_ABS_LESS, -1101, 4000, 1000, -4000},
        {LOGSW_ABS_GREATER, -1101, -4000, 1000, 4000},
        {LOGSW_ABS_GREATER, -1050, -4000, 1000, -4000},
        {LOGSW_EQUAL, 1000, -4000, 1000, 4000},
        {LOGSW_EQUAL, 1001, 4000, 1000, -4000},  // no band
        {LOGSW_NEAR, 100, -4000, 0, 4000},
        {LOGSW_NEAR, -100, -4000, 0, 4000},
        {LOGSW_NEAR, 101, 4000, 0, -4000},
        {LOGSW_LINEAR, -2500, 4000, 1000, -2500},
        {LogSwCondition(7), 1234, 0, 0, 1234},
        {LogSwCondition(15), -4000, 0, 0, -4000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(evaluateControl(c.value, c.previous, c.condition, c.compare), c.expected)
            << "condition " << int(c.condition) << " value " << c.value << " previous " << c.previous;
    }
}

namespace {

// The condition rule in its earlier two-step form (strip the band, then decide), kept as the
// oracle of the one-step form.
int16_t conditionedBefore(int16_t value, int16_t previous, LogSwCondition condition, int16_t compare)
{
    int v = value;
    switch (condition) {
    case LOGSW_EQUAL:
        return v == compare ? 4000 : -4000;
    case LOGSW_ABS_LESS:
    case LOGSW_ABS_GREATER:
        v = v < 0 ? -v : v;
        break;
    case LOGSW_LESS:
    case LOGSW_GREATER:
    case LOGSW_NEAR:
        break;
    default:
        return static_cast<int16_t>(v > 4000 ? 4000 : v < -4000 ? -4000 : v);
    }
    int d = v - compare;
    d = d > 100 ? d - 100 : d < -100 ? d + 100 : 0;
    const int16_t kept = previous > 0 ? 4000 : -4000;
    switch (condition) {
    case LOGSW_NEAR:
        return d == 0 ? 4000 : -4000;
    case LOGSW_LESS:
    case LOGSW_ABS_LESS:
        return d < 0 ? 4000 : d > 0 ? -4000 : kept;
    default:
        return d > 0 ? 4000 : d < 0 ? -4000 : kept;
    }
}

}  // namespace

TEST(LogicSwitch, ConditionsAsTheTwoStepRuleOverEveryValue)
{
    // Every input value against compare values at the ends, around 0 and around the band.
    const int16_t compares[] = {-32768, -4000, -101, -100, 0, 100, 101, 4000, 32767};
    const int16_t previous[] = {-4000, 0, 1};
    for (int condition = 0; condition < 16; condition++) {
        const auto cond = static_cast<LogSwCondition>(condition);
        for (int16_t compare : compares) {
            for (int16_t p : previous) {
                int wrong = 0;
                for (int v = -32768; v <= 32767 && wrong < 3; v++) {
                    const auto value = static_cast<int16_t>(v);
                    const int16_t expected = conditionedBefore(value, p, cond, compare);
                    if (evaluateControl(value, p, cond, compare) != expected) {
                        ADD_FAILURE() << "condition " << condition << " value " << v << " previous " << p
                                      << " compare " << compare;
                        wrong++;
                    }
                }
            }
        }
    }
}

TEST(LogicSwitch, ConditionCrossesTheBandOverCycles)
{
    LogicSwitch& ls = prepare(0, LOGSW_GREATER, LOGSW_LINEAR, LOGSW_PASS);
    ls.value1 = 1000;
    const int16_t steps[][2] = {{0, -4000}, {1100, -4000}, {1101, 4000}, {900, 4000}, {899, -4000}};
    for (const auto& s : steps) {
        setControl(P1, s[0]);
        EXPECT_EQ(cycle(ls), s[1]) << "input " << s[0];
    }
}

TEST(LogicSwitch, ConditionsApplyOnlyToProportionalInputs)
{
    // Input 1 is a switch (P1 up): it reads 4000 and "X<" with 0 must not turn
    // that into off.
    LogicSwitch& ls = prepare(0, LOGSW_LESS, LOGSW_LESS, LOGSW_PASS);
    ls.input1 = controlSwitch(P1, 4000);
    setControl(P1, 4000);
    EXPECT_EQ(cycle(ls), 4000);
    EXPECT_EQ(ls.state1, 4000);
    setControl(P1, 0);
    EXPECT_EQ(cycle(ls), -4000);
}

TEST(LogicSwitch, LogicTypesCombineTheTwoStates)
{
    struct Case {
        int32_t type;
        int16_t a, b, expected;
    };
    const Case cases[] = {
        {LOGSW_PASS, 1500, -300, 1500},  {LOGSW_AND, 1500, -300, -300},
        {LOGSW_AND, 4000, 4000, 4000},   {LOGSW_OR, 1500, -300, 1500},
        {LOGSW_OR, -4000, -4000, -4000}, {LOGSW_MULTI, -1, -1, -4000},
        {LOGSW_MULTI, 1, 1, 4000},       {LOGSW_MULTI, 1, -1, 0},
        {LOGSW_MULTI, 0, 4000, 0},       {LOGSW_XOR, 4000, -4000, 4000},
        {LOGSW_XOR, 4000, 4000, -4000},  {LOGSW_XOR, 0, 0, -4000},
        {LOGSW_A_GREATER, 10, 9, 4000},  {LOGSW_A_GREATER, 9, 9, -4000},
        {LOGSW_A_LESS, 9, 10, 4000},     {LOGSW_A_LESS, 10, 10, -4000},
        {LOGSW_A_EQUAL, 7, 7, 4000},     {LOGSW_A_EQUAL, 7, 8, -4000},
        {9, -2000, 4000, -2000},         {100, 3000, 0, 3000},
    };
    for (const Case& c : cases) {
        LogicSwitch& ls = prepare(3, LOGSW_LINEAR, LOGSW_LINEAR, c.type);
        setControl(P1, c.a);
        setControl(P2, c.b);
        EXPECT_EQ(cycle(ls), c.expected) << "type " << c.type << " a " << c.a << " b " << c.b;
    }
}

TEST(LogicSwitch, SetResetLatchFollowsRisingEdges)
{
    LogicSwitch& ls = prepare(0, LOGSW_LINEAR, LOGSW_LINEAR, LOGSW_SET_RESET);
    struct Step {
        int16_t a, b, expected;
    };
    const Step steps[] = {
        {-4000, -4000, -4000}, {4000, 4000, 4000},    // both rise while clear: only the set edge counts
        {4000, 4000, 4000},                           // B held high: no new edge
        {-4000, -4000, 4000},  {-4000, 4000, -4000},  // B rises: reset
        {4000, 4000, 4000},                           // A rises while B stays high: set again
        {-4000, 4000, 4000},   {4000, -4000, 4000},
    };
    for (const Step& s : steps) {
        setControl(P1, s.a);
        setControl(P2, s.b);
        EXPECT_EQ(cycle(ls), s.expected) << "a " << s.a << " b " << s.b;
    }
    // The latch survives a change of logic type and back.
    ls.logicType = LOGSW_PASS;
    cycle(ls);
    ls.logicType = LOGSW_SET_RESET;
    EXPECT_EQ(cycle(ls), 4000);
}

TEST(LogicSwitch, RampsCrossTheRangeInTheirTime)
{
    LogicSwitch& ls = prepare(0, LOGSW_LINEAR, LOGSW_LINEAR, LOGSW_PASS);
    ls.upTime = 10;   // 1.0 s
    ls.downTime = 5;  // 0.5 s
    ls.delayTypes = 0x00;
    setControl(P1, -4000);
    ls.output = -4000;
    EXPECT_EQ(cycle(ls), -4000);
    setControl(P1, 4000);
    for (int i = 1; i <= 50; i++)
        ASSERT_EQ(cycle(ls), -4000 + 160 * i) << "cycle " << i;
    EXPECT_EQ(cycle(ls), 4000);
    setControl(P1, -4000);
    EXPECT_EQ(cycle(ls), 4000 - 320);
    setControl(P1, 3900);  // the remaining distance is covered exactly
    EXPECT_EQ(cycle(ls), 3840);
    EXPECT_EQ(cycle(ls), 3900);

    // A ramp step never falls below 1.
    ls.upTime = 127;
    setControl(P1, 4000);
    EXPECT_EQ(cycle(ls, 1), 3901);
}

TEST(LogicSwitch, DelaysHoldTheOutputAndKeepTheRemainder)
{
    LogicSwitch& ls = prepare(0, LOGSW_LINEAR, LOGSW_LINEAR, LOGSW_PASS);
    ls.upTime = 5;         // 0.5 s
    ls.downTime = 1;       // 0.1 s
    ls.delayTypes = 0x11;  // both delays
    setControl(P1, -4000);
    ls.output = -4000;
    cycle(ls);
    setControl(P1, 4000);
    for (int i = 1; i <= 25; i++)
        ASSERT_EQ(cycle(ls), -4000) << "cycle " << i;
    EXPECT_EQ(ls.delayTimer, 500);
    EXPECT_EQ(cycle(ls), 4000);  // the 26th cycle
    EXPECT_EQ(ls.delayTimer, 0);

    // With 30 ms cycles the delay runs past 100 ms; what ran past is kept.
    setControl(P1, -4000);
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(cycle(ls, 30), 4000);
    EXPECT_EQ(cycle(ls, 30), -4000);
    EXPECT_EQ(ls.delayTimer, 20);  // 120 - 100, not cleared
    cycle(ls, 30);
    EXPECT_EQ(ls.delayTimer, 0);  // at the target: cleared

    // The target going back before the delay ends: no change, timer cleared.
    setControl(P1, 4000);
    for (int i = 0; i < 10; i++)
        cycle(ls);
    setControl(P1, -4000);
    EXPECT_EQ(cycle(ls), -4000);
    EXPECT_EQ(ls.delayTimer, 0);

    // Without a time the change is immediate.
    ls.upTime = 0;
    setControl(P1, 1000);
    EXPECT_EQ(cycle(ls), 1000);
}

TEST(LogicSwitch, DisabledReadsZeroAsASource)
{
    LogicSwitch& ls = prepare(0, LOGSW_LINEAR, LOGSW_LINEAR, LOGSW_PASS);
    setControl(P1, 3000);
    EXPECT_EQ(cycle(ls), 3000);
    SwitchItem asSwitch = derivedSource(0, 0, 0);
    EXPECT_EQ(asSwitch.getValue(), 4000);  // on while enabled: its latch is set
    ls.flags &= ~LOGIC_ENABLED;
    EXPECT_EQ(cycle(ls), 0);
    EXPECT_EQ(ls.state1, 3000);  // nothing else changes
    EXPECT_EQ(asSwitch.getValue(), -4000);
    // At 0 the plain rule decides: a switch point below 0 reads on.
    EXPECT_EQ(derivedSource(0, 0, -50).getValue(), 4000);
    SwitchItem asValue = derivedSource(0, 0, 0, SWITCH_PROPORTIONAL);
    EXPECT_EQ(asValue.getValue(), 0);
}

TEST(LogicSwitch, ModelStepRestsDisabledSwitchesAndChainsTheOthers)
{
    // L1 passes P1 and each of L2..L7 the one below it; L4, disabled, still holds an output and its
    // latch bit. The list is stepped a few switches a turn: seven cross the turns.
    Vector<LogicSwitch>& list = config.model.logSwitches;
    ASSERT_GE(list.count, 8);
    for (unsigned i = 0; i < list.count; i++)
        list.data[i].reset();
    prepare(0, LOGSW_LINEAR, LOGSW_LINEAR, LOGSW_PASS);
    for (int i = 1; i < 7; i++)
        prepare(i, LOGSW_LINEAR, LOGSW_LINEAR, LOGSW_PASS).input1
            = derivedSource(static_cast<int8_t>(i - 1), 0, 0, SWITCH_PROPORTIONAL);
    LogicSwitch& idle = list.data[3];
    idle.flags = LOGIC_LATCH;
    idle.output = idle.nextOutput = 1234;
    setControl(P1, 2500);

    Model::startEditing();
    config.model.updateSwitches(20);
    config.model.finishEditing(false);

    const int16_t expected[7] = {2500, 2500, 2500, 0, 0, 0, 0};  // the lower ones of this cycle
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(list.data[i].output, expected[i]) << "L" << i + 1;
    EXPECT_EQ(idle.nextOutput, 0);
    EXPECT_EQ(idle.flags, LOGIC_LATCH);  // the rest leaves the latch alone
    EXPECT_EQ(list.data[7].output, 0);
}

TEST(LogicSwitch, ModelStepFindsTheOneEnabledSwitchAtEveryPlaceInTheList)
{
    // Idle slots are passed over several at a time: whichever slot alone is enabled, it steps, and
    // every other one (each holding a stale output) rests at 0.
    Vector<LogicSwitch>& list = config.model.logSwitches;
    setControl(P1, 2500);
    for (unsigned on = 0; on < list.count; on++) {
        SCOPED_TRACE(on);
        for (unsigned i = 0; i < list.count; i++) {
            list.data[i].reset();
            list.data[i].output = list.data[i].nextOutput = 1234;
        }
        prepare(static_cast<int>(on), LOGSW_LINEAR, LOGSW_LINEAR, LOGSW_PASS);

        Model::startEditing();
        config.model.updateSwitches(20);
        config.model.finishEditing(false);

        for (unsigned i = 0; i < list.count; i++)
            EXPECT_EQ(list.data[i].output, i == on ? 2500 : 0) << "L" << i + 1;
    }
}

TEST(LogicSwitch, ReadsItsOwnPreviousOutput)
{
    // L1 = OR(L1, P2): once P2 has been high it holds itself on.
    LogicSwitch& ls = prepare(0, LOGSW_LINEAR, LOGSW_LINEAR, LOGSW_OR);
    ls.input1 = derivedSource(0, 0, 0, SWITCH_PROPORTIONAL);
    setControl(P2, -4000);
    EXPECT_EQ(cycle(ls), 0);  // its own output starts at 0
    EXPECT_EQ(cycle(ls), 0);
    setControl(P2, 3000);
    EXPECT_EQ(cycle(ls), 3000);
    setControl(P2, -4000);
    EXPECT_EQ(cycle(ls), 3000);  // its own output of the last cycle
    EXPECT_EQ(ls.state1, 3000);

    // Before publishing, the switch still reads the previous cycle.
    ls.updateValue(20);
    EXPECT_EQ(ls.state1, 3000);
}

TEST(LogicSwitch, ProportionalViewWhenItGivesIntermediateValues)
{
    struct Case {
        const char* name;
        uint8_t conditions;
        bool prop1, prop2;
        int32_t type;
        int8_t up, down;
        uint8_t delayTypes;
        bool expected;
    };
    const Case cases[] = {
        {"switch inputs", 0x11, false, false, LOGSW_PASS, 0, 0, 0, false},
        {"linear proportional input 1", 0x02, true, false, LOGSW_PASS, 0, 0, 0, true},
        {"linear, but a switch input", 0x02, false, true, LOGSW_PASS, 0, 0, 0, false},
        {"linear input 2 with OR", 0x20, false, true, LOGSW_OR, 0, 0, 0, true},
        {"linear with XOR", 0x22, true, true, LOGSW_XOR, 0, 0, 0, false},
        {"up ramp", 0x11, false, false, LOGSW_XOR, 5, 0, 0x00, true},
        {"up delay", 0x11, false, false, LOGSW_XOR, 5, 0, 0x01, false},
        {"down ramp", 0x11, false, false, LOGSW_PASS, 0, 3, 0x01, true},
        {"down delay", 0x11, false, false, LOGSW_PASS, 0, 3, 0x10, false},
        {"other delay type ramps", 0x11, false, false, LOGSW_PASS, 3, 0, 0x02, true},
    };
    for (const Case& c : cases) {
        LogicSwitch ls;
        ls.conditions = c.conditions;
        ls.input1 = c.prop1 ? proportionalControl(P1) : controlSwitch(P1, 0);
        ls.input2 = c.prop2 ? proportionalControl(P2) : controlSwitch(P2, 0);
        ls.logicType = c.type;
        ls.upTime = c.up;
        ls.downTime = c.down;
        ls.delayTypes = c.delayTypes;
        EXPECT_EQ(ls.isProportionalView(), c.expected) << c.name;
    }
}

}  // namespace test_logicswitch
