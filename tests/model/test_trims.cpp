// Digital trims: the record's arithmetic and stepping, the sum per function, the key steps
// with their group copies, the trims driven by controls and the flight reset.

#include <gtest/gtest.h>

#include "platform/firmware_clock.h"
#include "switchtest.h"

namespace test_trims {

namespace {

// The current model afresh with three flight modes and an aileron on P1, in normal operation.
class Trims : public ::testing::Test {
protected:
    Model& m = config.model;
    // Taken when the fixture is built, before SetUp runs, so an access error raised while
    // preparing the model also fails the test in TearDown.
    int errors = modelAccessErrors;

    void SetUp() override
    {
        // The model lives in the global config and outlasts a test, so it is overwritten as a
        // whole. Otherwise trims, groups and control assignments would leak from one test into the
        // next.
        Model fresh(24);
        m = fresh;
        ModelFunction f = makeFunction(FUNC_AILERON);
        f.control = proportionalControl(0);
        ASSERT_EQ(m.addFunction(f), 0);
        // The two copies bring the model to the three flight modes that the group tests index as 0
        // to 2. A failed ASSERT here keeps the test body from running on a half-built model.
        ASSERT_EQ(m.copyFlightMode(0), 0);
        ASSERT_EQ(m.copyFlightMode(0), 0);
        // Key steps and control-driven steps are tested in run state 4; in states 0 to 3 a key
        // press leaves the trim alone.
        m.runState = 4;
        m.actualFlightMode = 0;
        // The button word is global as well. A trim key left set by an earlier test would keep a
        // momentary trim from returning to 0.
        buttonStates.store(0);
    }
    void TearDown() override
    {
        EXPECT_EQ(modelAccessErrors, errors);
        // A model access that was taken must be given back by the end of the test, also where the
        // test sets the flag by hand.
        EXPECT_FALSE(modelEditing);
    }

    // Both arguments count from 0, while the case names and messages count from 1: trim(0, 4) is
    // trim 5 in flight mode 1.
    TrimParams& trim(int mode, int index) { return m.flightModes[mode].trims[index]; }
};

}  // namespace

TEST(TrimRecord, StepsByMode)
{
    struct Case {
        const char* name;
        TrimParams::Mode mode;
        bool up;
        int8_t value, step;
        uint8_t maxPos, maxNeg;
        int8_t expect;
    };
    // Stepping up from -1 by 2 would give 1, but a step may not cross the centre, so it ends at 0.
    // Wrapping has no such stop. Going up by 3 from -100 reaches 98 last, since 101 is outside;
    // going down from -98 gives -101 and so lands on 98, the same grid.
    const Case cases[] = {
        {"stops at the centre", TrimParams::STEP, true, -1, 2, 100, 100, 0},
        {"then goes on", TrimParams::STEP, true, 0, 2, 100, 100, 2},
        {"stops at the top", TrimParams::STEP, true, 99, 2, 100, 100, 100},
        {"no positive range", TrimParams::STEP, true, 0, 2, 0, 100, 0},
        {"down stops at the centre", TrimParams::STEP, false, 1, 2, 100, 100, 0},
        {"down stops at the bottom", TrimParams::STEP, false, -99, 2, 100, 100, -100},
        {"no negative range", TrimParams::STEP, false, 0, 2, 100, 0, 0},
        {"wraps past the top", TrimParams::WRAP, true, 99, 3, 100, 100, -100},
        {"wraps past the bottom to the highest reachable", TrimParams::WRAP, false, -98, 3, 100, 100, 98},
        {"wraps inside", TrimParams::WRAP, true, 50, 3, 100, 100, 53},
        // A damaged value with a step of 0 wraps without a division by 0.
        {"step 0 below the range", TrimParams::WRAP, false, -128, 0, 100, 100, 100},
        {"jumps up", TrimParams::JUMP, true, -30, 2, 100, 100, 100},
        {"jumps down", TrimParams::JUMP, false, 30, 2, 100, 100, -100},
        {"unknown mode", static_cast<TrimParams::Mode>(3), true, 30, 2, 100, 100, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrimParams t;
        t.function = FUNC_AILERON;
        t.value = c.value;
        t.step = c.step;
        t.maxPos = c.maxPos;
        t.maxNeg = c.maxNeg;
        // The step must both return the new value and store it, hence the second check on the
        // record itself.
        EXPECT_EQ(c.up ? t.trimUp(c.mode) : t.trimDown(c.mode), c.expect);
        EXPECT_EQ(t.value, c.expect);
    }
}

TEST(TrimRecord, ValueRawStepsAndMemory)
{
    struct Case {
        int16_t function;
        int8_t stored, value;
        uint8_t maxPos, maxNeg;
        bool mirrored;
        int16_t expect;
    };
    // One count is worth 20 at a range of 100, so 50 gives 1000. The sign picks the range: -50
    // with maxNeg 30 gives -1000 * 30 / 100 = -300. Mirroring turns the sign before that choice,
    // so +50 also uses maxNeg there. The stored part is added first: 100 + 100 gives 4000.
    const Case cases[] = {
        {1, 0, 50, 100, 100, false, 1000},    {1, 0, -50, 100, 30, false, -300},
        {1, 0, 50, 100, 30, true, -300},      {1, 0, 1, 3, 100, false, 1},  // 0.6 rounds up
        {1, 0, 1, 2, 100, false, 0},                                        // 0.4 rounds down
        {1, 0, -1, 100, 3, false, 0},                                       // negative: toward zero
        {1, 100, 100, 100, 100, false, 4000}, {0, 0, 50, 100, 100, false, 0},
    };
    for (const Case& c : cases) {
        TrimParams t;
        t.function = c.function;
        t.stored = c.stored;
        t.value = c.value;
        t.maxPos = c.maxPos;
        t.maxNeg = c.maxNeg;
        EXPECT_EQ(t.getValue(c.mirrored), c.expect) << int(c.stored) << " + " << int(c.value);
    }

    TrimParams t;
    EXPECT_EQ(t.getRawValue(), 0);
    t.value = 100;
    EXPECT_EQ(t.getRawValue(), 0);  // unassigned
    t.function = FUNC_TRIM;
    EXPECT_EQ(t.getRawValue(), 100);
    // Raw steps move by 1 and hold at the ends: 100 stays 100 and -100 stays -100, while one step
    // up from -100 gives -99.
    EXPECT_EQ(t.rawTrimUp(), 100);
    t.value = -100;
    EXPECT_EQ(t.rawTrimDown(), -100);
    EXPECT_EQ(t.rawTrimUp(), -99);

    // The columns are stored and value before, then stored and value after. The value moves into
    // the stored part up to 100 either way and the rest stays behind: 80 + 50 = 130 becomes 100
    // and 30. The sum is kept, so the trim's effect does not jump.
    const int8_t memory[][4]
        = {{80, 50, 100, 30}, {-80, -50, -100, -30}, {20, 30, 50, 0}, {0, -100, -100, 0}};
    for (const auto& c : memory) {
        t.stored = c[0];
        t.value = c[1];
        t.storeTrims();
        EXPECT_EQ(t.stored, c[2]);
        EXPECT_EQ(t.value, c[3]);
    }
}

TEST_F(Trims, SumPerFunctionSaturatesAfterEveryTrim)
{
    ModelFunction& ail = *m.getFunctionById(FUNC_AILERON);
    struct Case {
        const char* name;
        int8_t stored[3], value[3];
        int expect;
    };
    const Case cases[] = {
        {"two trims add up", {0, 0, 0}, {50, 25, 0}, 1500},
        {"saturates at the top", {100, 100, 0}, {100, 100, 0}, 4000},
        // 4000 + 4000 held at 4000, then -2000: not 6000 - 2000.
        {"held at the top before the next one", {100, 100, -50}, {100, 100, -50}, 2000},
        {"saturates at the bottom", {-100, -100, 0}, {-100, -100, 0}, -4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; i++) {
            // Trims 0, 2 and 4 are used, so the matching ones are not neighbours. All three are
            // rewritten in each case because the values carry over from the one before.
            trim(0, 2 * i).function = FUNC_AILERON;
            trim(0, 2 * i).stored = c.stored[i];
            trim(0, 2 * i).value = c.value[i];
        }
        EXPECT_EQ(m.getTrimByFunction(&ail, false, nullptr), c.expect);
    }
    // The mode is the first matching trim's, and only written on a match.
    trim(0, 0).setMode(TRIM_THRO_LOW);
    // The second trim gets a different mode, so taking the last match instead of the first would
    // show.
    trim(0, 2).setMode(TRIM_LINEAR);
    // Starts as a mode that neither trim has, so the result can only come from the call.
    TrimMode mode = TRIM_THRO_HIGH;
    m.getTrimByFunction(&ail, true, &mode);
    EXPECT_EQ(mode, TRIM_THRO_LOW);
    // No trim is assigned to this function, so the sum is 0 and the caller's mode must come back
    // untouched.
    ModelFunction other = makeFunction(FUNC_FLAP);
    mode = TRIM_THRO_HIGH;
    EXPECT_EQ(m.getTrimByFunction(&other, false, &mode), 0);
    EXPECT_EQ(mode, TRIM_THRO_HIGH);
}

TEST_F(Trims, KeyStepsBySpecialCodeAndReversedControl)
{
    struct Case {
        const char* name;
        int16_t function;
        bool reversed;
        bool up;
        int8_t value;
        int16_t result;
        int8_t after;
    };
    // The result is what the press returns, the last column what the trim then holds. They differ
    // for TrS and TrR, which move the trim but return 0, and for a function the model lacks, where
    // the value stays at 10. The normal step is 2, so 10 becomes 12, or 8 when the control is
    // reversed.
    const Case cases[] = {
        {"function", FUNC_AILERON, false, true, 10, 12, 12},
        {"reversed control turns the key round", FUNC_AILERON, true, true, 10, 8, 8},
        {"reversed, down", FUNC_AILERON, true, false, 10, 12, 12},
        {"no such function", FUNC_FLAP, false, true, 10, 0, 10},
        {"Trm", FUNC_TRIM, false, true, -1, 0, 0},
        {"TrZ", FUNC_TRIM_ZERO, false, false, 10, 8, 8},
        {"TrS jumps, gives 0", FUNC_TRIM_SWITCH, false, true, 0, 0, 100},
        {"TrR wraps, gives 0", FUNC_TRIM_WRAP, false, true, 99, 0, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFunction& ail = *m.getFunctionById(FUNC_AILERON);
        // The flag is set or cleared for every row, since the function stays in the model and
        // would keep the reversal of the row before.
        ail.control.flags
            = c.reversed ? ail.control.flags | SWITCH_REVERSED : ail.control.flags & ~SWITCH_REVERSED;
        trim(0, 0).function = c.function;
        trim(0, 0).value = c.value;
        m.modelChanged = 0;
        EXPECT_EQ(c.up ? m.trimUp(0) : m.trimDown(0), c.result);
        EXPECT_EQ(trim(0, 0).value, c.after);
        // The mark is expected on each row, even where the missing function left the trim as it
        // was.
        EXPECT_EQ(m.modelChanged, 1);
    }
}

TEST_F(Trims, KeysDoNothingBeforeNormalOperationButMarkTheModelChanged)
{
    trim(0, 0).function = FUNC_AILERON;
    trim(0, 0).value = 10;
    for (int32_t state : {0, 1, 2, 3}) {
        m.runState = state;
        m.modelChanged = 0;
        EXPECT_EQ(m.trimUp(0), 0);
        EXPECT_EQ(trim(0, 0).value, 10);
        EXPECT_EQ(m.modelChanged, 1) << state;
    }
    m.runState = 4;
    // The run state is 4 again, so these zeros come from the indices beyond either end and not
    // from the state.
    EXPECT_EQ(m.trimUp(6), 0);
    EXPECT_EQ(m.trimDown(-1), 0);
}

TEST_F(Trims, StepsAreCopiedToTheSameGroupOrToAllWhenCommon)
{
    struct Case {
        const char* name;
        uint8_t common;
        uint8_t groups[3];
        int16_t function;
        int8_t expect[3];  // after a step up from 0 in flight mode 1
    };
    // Flight mode 1 is active. Without the common flag, group 0 means no group and the step stays
    // in its own mode. With it, group 0 counts as a group like the others: {0, 0, 2} copies to
    // mode 2 but not to mode 3.
    const Case cases[] = {
        {"group 2 in modes 1 and 3", 0, {2, 0, 2}, FUNC_AILERON, {2, 0, 2}},
        {"common, group 0", 1, {0, 0, 2}, FUNC_AILERON, {2, 2, 0}},
        {"common, group 2", 1, {2, 0, 2}, FUNC_AILERON, {2, 0, 2}},
        {"neither", 0, {0, 0, 0}, FUNC_AILERON, {2, 0, 0}},
        {"TrS neither", 0, {0, 0, 0}, FUNC_TRIM_SWITCH, {100, 0, 0}},
        {"TrS in a group", 0, {3, 3, 0}, FUNC_TRIM_SWITCH, {100, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.gTrims[0] = c.common;
        for (int k = 0; k < 3; k++) {
            trim(k, 0) = TrimParams();
            trim(k, 0).function = c.function;
            trim(k, 0).modeGroup = c.groups[k];
        }
        m.trimUp(0);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(trim(k, 0).value, c.expect[k]) << "flight mode " << k + 1;
    }
    // The automatic trim's raw steps copy alike, without taking the access.
    m.gTrims[0] = 0;
    for (int k = 0; k < 3; k++) {
        trim(k, 0) = TrimParams();
        trim(k, 0).function = FUNC_AILERON;
        // Modes 1 and 3 share group 4 and mode 2 stands alone. The steps start from mode 3, so the
        // copy must also reach a mode before the active one.
        trim(k, 0).modeGroup = k == 1 ? 0 : 4;
    }
    m.actualFlightMode = 2;
    m.runState = 0;  // the raw steps do not look at the run state
    EXPECT_EQ(m.rawTrimUp(0), 1);
    EXPECT_EQ(m.rawTrimUp(0), 2);
    EXPECT_EQ(m.rawTrimDown(0), 1);
    EXPECT_EQ(trim(0, 0).value, 1);
    EXPECT_EQ(trim(1, 0).value, 0);
    // Confirms that the steps above ran with an unreversed control; once the flag is set, the same
    // call goes down from 1 to 0.
    EXPECT_EQ(m.getFunctionById(FUNC_AILERON)->control.flags & SWITCH_REVERSED, 0);
    m.getFunctionById(FUNC_AILERON)->control.flags |= SWITCH_REVERSED;
    EXPECT_EQ(m.rawTrimUp(0), 0);
    // The trim stands at 0 and the model has no such function. A step taken anyway would return 1
    // or -1.
    trim(2, 0).function = FUNC_FLAP;
    EXPECT_EQ(m.rawTrimUp(0), 0);
}

TEST_F(Trims, ControlDrivenTrimsStepOncePerMove)
{
    config.control.items[8].type = CONTROL_SWITCH3;
    struct Case {
        const char* name;
        SwitchItem control;
        int16_t positions[7];
        int8_t values[7];
    };
    // A step needs a change of position, so the repeated 4000 adds nothing. Read proportionally,
    // going from 4000 straight to -4000 is one step down, 4 to 2, and returning to the centre is
    // none. Read as a switch, leaving the on position does nothing and each new arrival at 4000
    // adds 2.
    const Case cases[] = {
        // Read proportionally: up and down by the control's switch points.
        {"three-position switch",
         proportionalControl(8),
         {0, 4000, 4000, 0, 4000, -4000, -4000},
         {0, 2, 2, 2, 4, 2, 2}},
        // Read as a switch: only on counts, as up.
        {"switch", controlSwitch(8, 4000), {0, 4000, 4000, -4000, 4000, 0, 4000}, {0, 2, 2, 2, 4, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trim(0, 4) = TrimParams();
        trim(0, 4).function = FUNC_TRIM;
        // Control 0 of the flight mode drives trim index 4, the first one after the four with
        // keys.
        m.flightModes[0].trimControls[0] = c.control;
        // This holds the last position seen. Left over from the previous case, it could hide the
        // first move or add one.
        m.trimSwitchState[0] = 0;
        for (int i = 0; i < 7; i++) {
            setControl(8, c.positions[i]);
            const uint8_t shownBefore = m.trimShowCount;
            m.modelChanged = 0;
            m.checkTrims(20);
            EXPECT_EQ(trim(0, 4).value, c.values[i]) << "step " << i;
            const bool stepped = i > 0 && c.values[i] != c.values[i - 1];
            EXPECT_EQ(m.modelChanged, stepped ? 1 : 0) << "step " << i;
            // A step restarts the display count at 5 and each check without a step takes 1 off,
            // stopping at 0. The first row therefore runs 5, 4, 3 and then 5 again at its second
            // step up.
            const int shown = stepped ? 5 : shownBefore > 0 ? shownBefore - 1 : 0;
            EXPECT_EQ(m.trimShowCount, shown) << "step " << i;
        }
    }

    // The trim keys' own sources are left to the form; a held access stops everything.
    trim(0, 4).value = 0;
    m.flightModes[0].trimControls[0] = derivedSource(SOURCE_TRIM_FIRST + 2, 0, 0, SWITCH_PROPORTIONAL);
    trim(0, 2).function = FUNC_AILERON;
    // A trim value other than 0, so that trim 5 staying at 0 is not just the result of a centred
    // source.
    trim(0, 2).value = 50;
    m.checkTrims(20);
    EXPECT_EQ(trim(0, 4).value, 0);
    m.flightModes[0].trimControls[0] = proportionalControl(8);
    setControl(8, 4000);
    m.trimSwitchState[0] = 0;
    modelEditing = true;
    m.checkTrims(20);
    modelEditing = false;
    EXPECT_EQ(trim(0, 4).value, 0);
    // The remembered position must stay as well. If it were updated while the access is held, the
    // move to 4000 would be lost for the next check.
    EXPECT_EQ(m.trimSwitchState[0], 0);
}

TEST_F(Trims, MomentaryTrimsReturnToZero)
{
    // Trim 5 on "TrS" follows its control: back to 0 at the centre.
    config.control.items[8].type = CONTROL_SWITCH3;
    trim(0, 4).function = FUNC_TRIM_SWITCH;
    m.flightModes[0].trimControls[0] = proportionalControl(8);
    setControl(8, 4000);
    m.checkTrims(20);
    EXPECT_EQ(trim(0, 4).value, 100);
    setControl(8, 0);
    m.checkTrims(20);
    EXPECT_EQ(trim(0, 4).value, 0);

    // Trims 1..4 on "TrS" return when their keys are up, in the modes of their group.
    struct Case {
        const char* name;
        uint8_t common;
        uint8_t groups[3];
        uint32_t keys;
        int8_t expect[3];
    };
    // Flight mode 1 is active, and its group decides which modes return. With the common flag, {0,
    // 0, 1} clears modes 1 and 2 and leaves mode 3 at 100. With neither flag nor group, not even
    // the active mode returns. Bit 4096 holds this trim, while 8192 belongs to another and does
    // not.
    const Case cases[] = {
        {"common", 1, {0, 0, 1}, 0, {0, 0, 100}},
        {"group", 0, {1, 0, 1}, 0, {0, 100, 0}},
        {"neither common nor a group", 0, {0, 0, 0}, 0, {100, 100, 100}},
        {"its key held", 1, {0, 0, 0}, 4096, {100, 100, 100}},
        {"another trim's key held", 1, {0, 0, 0}, 8192, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.gTrims[0] = c.common;
        for (int k = 0; k < 3; k++) {
            trim(k, 0).function = FUNC_TRIM_SWITCH;
            trim(k, 0).value = 100;
            trim(k, 0).modeGroup = c.groups[k];
        }
        buttonStates.store(c.keys);
        m.checkTrims(20);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(trim(k, 0).value, c.expect[k]) << "flight mode " << k + 1;
    }
}

TEST_F(Trims, FlightResetClearsTrZAndTrSInEveryMode)
{
    // Only the first two codes are cleared by the reset. The other two keep their 40, which shows
    // that it goes by the trim's function and not by its position or value.
    const int16_t codes[] = {FUNC_TRIM_ZERO, FUNC_TRIM_SWITCH, FUNC_TRIM, FUNC_AILERON};
    for (int k = 0; k < 3; k++) {
        for (int i = 0; i < 4; i++) {
            trim(k, i).function = codes[i];
            trim(k, i).value = 40;
        }
    }
    m.resetTrimsAutozero();
    // Mode 1 is the active one, so checking all three shows that the reset reaches the inactive
    // modes without any group or common flag being set here.
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(trim(k, 0).value, 0);
        EXPECT_EQ(trim(k, 1).value, 0);
        EXPECT_EQ(trim(k, 2).value, 40);
        EXPECT_EQ(trim(k, 3).value, 40);
    }
}

}  // namespace test_trims
