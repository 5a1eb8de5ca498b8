// Switch sources: storing a reference, reading every kind of source with the
// reading rules, the labels, the teacher override and the model access.

#include <gtest/gtest.h>

#include <string>

#include "runtime/standinlog.h"
#include "switchtest.h"

namespace test_switch_items {

namespace {

constexpr int P1 = 0;  // control index of "P1" (id 1)
constexpr int SA = 8;  // "Sa" (id 9)

}  // namespace

// A switch source compares positions, not magnitudes: assigned to the middle, it is off at both
// ends. Folding maps the full range onto 0 to 4000 as (value + 4000) / 2, so 0 gives 2000, and
// -3999 gives 0 because the half is dropped.
TEST(SwitchItem, PhysicalControlByPositionProportionalOrUnassigned)
{
    struct Case {
        const char* name;
        SwitchItem item;
        int index;
        int16_t value;
        int16_t expected;
    };
    const Case cases[] = {
        {"switch at the middle position, there", controlSwitch(SA, 0), SA, 0, 4000},
        {"switch at the middle position, up", controlSwitch(SA, 0), SA, 4000, -4000},
        {"switch at the middle position, down", controlSwitch(SA, 0), SA, -4000, -4000},
        {"switch up, up", controlSwitch(SA, 4000), SA, 4000, 4000},
        {"switch up, reversed", controlSwitch(SA, 4000, SWITCH_REVERSED), SA, 4000, -4000},
        {"switch up, middle", controlSwitch(SA, 4000), SA, 0, -4000},
        {"full range", proportionalControl(P1), P1, 2000, 2000},
        {"folded, bottom", proportionalControl(P1, false), P1, -4000, 0},
        {"folded, centre", proportionalControl(P1, false), P1, 0, 2000},
        {"folded, top", proportionalControl(P1, false), P1, 4000, 4000},
        {"folded, odd value rounds toward zero", proportionalControl(P1, false), P1, -3999, 0},
        {"unassigned", SwitchItem(true, false), P1, 4000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setControl(c.index, c.value);
        // The reading is taken from a copy because an item can carry its last decision from one
        // reading to the next, and the table is const.
        SwitchItem s = c.item;
        EXPECT_EQ(s.getValue(), c.expected);
    }

    // Reversed: full range negates; folded gives 4000 - c; unassigned stays 0.
    struct Reversed {
        SwitchItem item;
        int16_t value, expected;
    };
    // Folded and reversed combine as 4000 minus the folded value, which stays within 0 to 4000: a
    // control at -4000 folds to 0 and reads 4000.
    const Reversed reversed[] = {
        {proportionalControl(P1), 2000, -2000},    {proportionalControl(P1, false), -4000, 4000},
        {proportionalControl(P1, false), 4000, 0}, {proportionalControl(P1, false), 0, 2000},
        {SwitchItem(true, false), 4000, 0},
    };
    for (const Reversed& r : reversed) {
        SwitchItem s = r.item;
        s.flags |= SWITCH_REVERSED;
        setControl(P1, r.value);
        EXPECT_EQ(s.getValue(), r.expected) << "value " << r.value;
    }

    // A control index outside 0..25 (read signed) gives 0 whatever the id, read as a switch or
    // proportionally.
    for (SwitchItem broken : {controlSwitch(SA, 4000), proportionalControl(P1)}) {
        // 26 is the first index past the controls, while 0x80 and 0xFF are negative when read as
        // signed, -128 and -1. Checking only the upper bound on a signed index would let those two
        // through.
        for (uint8_t index : {uint8_t(26), uint8_t(0x80), uint8_t(0xFF)}) {
            broken.controlIndex = index;
            EXPECT_EQ(broken.getValue(), 0) << int(index);
        }
    }

    // The flags that do not shape a reading leave a full-range one as it is.
    SwitchItem marked = proportionalControl(P1);
    marked.flags
        |= SWITCH_THREE_STATE | SWITCH_PROP_ALLOWED | SWITCH_BIT5 | SWITCH_VOICE_EXCLUDED | SWITCH_LATCH;
    setControl(P1, -1234);
    EXPECT_EQ(marked.getValue(), -1234);
    marked.flags |= SWITCH_REVERSED;
    EXPECT_EQ(marked.getValue(), 1234);
}

// The window reaches 100 to each side of the threshold: on at 1100, off at 900, and unchanged
// between them. At an end of the travel only the inner half is usable, so a threshold of 4000
// switches on at 4000 and off at 3900, and one of -4000 switches on at -3900 and off at -4000.
TEST(SwitchItem, ThreeStateReadingKeepsItsDecisionInsideTheWindow)
{
    struct Step {
        int16_t value, expected;
    };
    struct Case {
        const char* name;
        int16_t threshold;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"threshold 1000", 1000, {{1099, -4000}, {1100, 4000}, {901, 4000}, {900, -4000}, {1099, -4000}}},
        {"threshold 4000", 4000, {{4000, 4000}, {3950, 4000}, {3900, -4000}, {3950, -4000}, {4000, 4000}}},
        {"threshold -4000",
         -4000,
         {{-4000, -4000}, {-3950, -4000}, {-3900, 4000}, {-3950, 4000}, {-4000, -4000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One item runs through all steps of a case, since the last decision lives in it. The
        // order of the steps matters: 1099 reads off both at the start and after 900, but would
        // read on directly after 1100.
        SwitchItem s = controlSwitch(P1, c.threshold, SWITCH_THREE_STATE);
        for (const Step& step : c.steps) {
            setControl(P1, step.value);
            EXPECT_EQ(s.getValue(), step.expected) << "value " << step.value;
        }
    }

    // Without the window (derived sources that switch exactly at the threshold).
    SwitchItem exact = derivedSource(SOURCE_TELEMETRY_FIRST, 0, 1000);
    // Without the window the comparison is strict and has no memory: 1000 is off even straight
    // after 1001 was on.
    EXPECT_EQ(exact.applyBinarySwitch(1000, false), -4000);
    EXPECT_EQ(exact.applyBinarySwitch(1001, false), 4000);
    EXPECT_EQ(exact.applyBinarySwitch(1000, false), -4000);
}

namespace {

Model& current()
{
    return config.model;
}

// Puts something to read behind most derived kinds of the current model.
void stageSources()
{
    Model& m = current();
    m.logSwitches.data[2].output = 2500;
    m.logSwitches.data[23].output = -3000;  // the last of the list
    m.telemControls.data[2].output = 1500;
    // Above 4000, as are the second app value (1.5 * 4000 = 6000) and the last servo value below,
    // so the proportional readings of these three show the clamp.
    m.sequence[1].value = 4500;
    m.flightModes[0].trims[1].function = FUNC_ELEVATOR;
    // Trims count 40 units a step, so 50 reads 2000.
    m.flightModes[0].trims[1].value = 50;
    m.flightModes[0].trims[2].value = 70;  // no function: reads 0
    PPMInputs[2] = -1000;
    PPMInputsTimeout = 0;
    m.luaCtrl[2].value = 0.5f;
    m.luaCtrl[3].value = 1.5f;
    m.airbrakeValue = -1200;
    ModelFunction aileron = makeFunction(FUNC_AILERON);
    m.addFunction(aileron);
    // The output is set on the record the model returns for the id, because that is where a source
    // reads it, not on the local function passed in.
    m.getFunctionById(FUNC_AILERON)->output = 3000;
    m.servos.data[3].lastValue = 1234;
    m.servos.data[4].lastValue = 6000;
    Timer t;
    t.id = 5;
    t.initTime = 0;
    t.destTime = 60000;
    // Half of the way from the initial to the destination time, which reads 2000: a timer runs
    // from 0 to 4000, not from -4000.
    t.time = 30000;
    m.timers.append(t);
    // Recognised commands count from 1 while the kinds start at 32, so command 3 belongs to kind
    // 34.
    config.voiceRecognition.recognised = 3;
}

}  // namespace

TEST(SwitchItem, DerivedKindsReadTheirSources)
{
    // The rows for kinds 23 and 24 rest on this count: one is the last logical switch, the other
    // the first index past it.
    ASSERT_EQ(current().logSwitches.count, 24u);
    stageSources();
    const uint8_t PROP = SWITCH_PROPORTIONAL;
    const uint8_t REV = SWITCH_REVERSED;
    struct Case {
        const char* name;
        SwitchItem item;
        int16_t expected;
    };
    // Most groups of kinds are ranges whose offset picks the entry: telemetry controls begin at
    // 48, so kind 50 reads entry 2, and likewise sequencers at 80, PPM inputs at 90, trims at 106
    // and app controls at 116. Functions, servos, timers and flight modes have one kind each and
    // pick by id. An unknown kind gives a plain 0, never a switched -4000 or 4000, even when
    // reversed or when 0 lies above its threshold.
    const Case cases[] = {
        {"logical switch, proportional", derivedSource(2, 0, 0, PROP), 2500},
        {"logical switch, switch above", derivedSource(2, 0, 1000), 4000},
        {"logical switch, switch below", derivedSource(2, 0, 3000), -4000},
        {"logical switch, reversed", derivedSource(2, 0, 1000, REV), -4000},
        {"the last logical switch", derivedSource(23, 0, 0, PROP), -3000},
        {"logical switch just past the list", derivedSource(24, 0, 0, PROP), 0},
        {"logical switch that does not exist", derivedSource(30, 0, 0, PROP), 0},
        {"voice command recognised", derivedSource(34), 4000},
        {"voice command not recognised", derivedSource(35), -4000},
        {"telemetry control", derivedSource(50, 0, 0, PROP), 1500},
        {"telemetry control, exactly at the threshold", derivedSource(50, 0, 1500), -4000},
        {"telemetry control at rest", derivedSource(63, 0, 0, PROP), 0},
        {"accelerometer axis 0 as a switch", derivedSource(64, 0, 0), -4000},
        {"accelerometer G/R without a gesture", derivedSource(68, 0, 0), -4000},
        {"sequencer clamped", derivedSource(81, 0, 0, PROP), 4000},
        {"trim x 40", derivedSource(107, 0, 0, PROP), 2000},
        {"trim without function", derivedSource(108, 0, 0, PROP), 0},
        {"PPM input", derivedSource(92, 0, 0, PROP), -1000},
        {"app control", derivedSource(118, 0, 0, PROP), 2000},
        {"app control clamped", derivedSource(119, 0, 0, PROP), 4000},
        {"function output", derivedSource(SOURCE_FUNCTION, FUNC_AILERON, 0, PROP), 3000},
        {"butterfly", derivedSource(SOURCE_FUNCTION, FUNCTION_BUTTERFLY, 0, PROP), -1200},
        {"function the model lacks", derivedSource(SOURCE_FUNCTION, FUNC_FLAP, 0, PROP), 0},
        {"active flight mode", derivedSource(SOURCE_FLIGHT_MODE, 1), 4000},
        {"other flight mode", derivedSource(SOURCE_FLIGHT_MODE, 7), -4000},
        {"other flight mode, reversed", derivedSource(SOURCE_FLIGHT_MODE, 7, 0, REV), 4000},
        {"servo output", derivedSource(SOURCE_SERVO, 3, 0, PROP), 1234},
        {"servo output clamped", derivedSource(SOURCE_SERVO, 4, 0, PROP), 4000},
        {"servo past the outputs", derivedSource(SOURCE_SERVO, 24, 0, PROP), 0},
        {"timer half way", derivedSource(SOURCE_TIMER, 5, 0, PROP), 2000},
        {"timer that does not exist", derivedSource(SOURCE_TIMER, 6, 0, PROP), 0},
        {"MAX", derivedSource(SOURCE_MAX), 4000},
        {"MAX reversed", derivedSource(SOURCE_MAX, 0, 0, REV), -4000},
        {"MAX proportional", derivedSource(SOURCE_MAX, 0, 0, PROP), 4000},
        {"unknown kind 72", derivedSource(72, 0, 0, PROP), 0},
        {"unknown kind 100", derivedSource(100, 0, -4000), 0},
        {"unknown kind 126, reversed", derivedSource(126, 0, 0, REV), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchItem s = c.item;
        EXPECT_EQ(s.getValue(), c.expected);
    }

    // Folded readings of derived sources.
    SwitchItem folded = derivedSource(SOURCE_MAX, 0, 0, PROP);
    folded.flags &= ~SWITCH_FULL_RANGE;
    EXPECT_EQ(folded.getValue(), 4000);
    folded.flags |= REV;
    EXPECT_EQ(folded.getValue(), 0);  // no further negation
    // The input of -1000 folds to 1500 first, and the reversal then takes it from 4000, giving
    // 2500; reversing before folding would give the same number, but negating afterwards would
    // not.
    SwitchItem foldedPpm = derivedSource(92, 0, 0, PROP | REV);
    foldedPpm.flags &= ~SWITCH_FULL_RANGE;
    EXPECT_EQ(foldedPpm.getValue(), 4000 - 1500);
}

TEST(SwitchItem, LabelsBySourceKind)
{
    Model& m = current();
    Timer first, second;
    // The ids are out of order and differ from the positions, so the label can be seen to come
    // from the place in the list: id 4 stands second and reads T02.
    first.id = 9;
    second.id = 4;
    m.timers.append(first);
    m.timers.append(second);
    FlightMode cruise;
    cruise.id = 7;
    ASSERT_EQ(m.addFlightMode(cruise), 0);
    // Flight modes are also found by id and labelled by position. The first mode answers to id 1
    // as FM0, and this one to id 7 as FM1.
    m.flightModes[1].id = 7;
    std::strcpy(m.luaCtrl[0].shortName, "Ab1");
    struct Case {
        SwitchItem item;
        const char* label;
    };
    SwitchItem p4 = controlSwitch(2, 4000);
    SwitchItem none(true, false);
    const Case cases[] = {
        {p4, "P4"},
        {controlSwitch(20, 0), "P9"},
        {none, "??"},
        {derivedSource(0), "L1"},
        {derivedSource(23), "L24"},
        {derivedSource(24), "??"},
        {derivedSource(32), "V01"},
        {derivedSource(46), "V15"},
        {derivedSource(47), "??"},
        {derivedSource(48), "Mx1"},
        {derivedSource(57), "M10"},
        {derivedSource(63), "M16"},
        {derivedSource(64), "GX"},
        {derivedSource(71), "GHi"},
        {derivedSource(SOURCE_TIMER, 4), "T02"},  // by list position
        {derivedSource(SOURCE_TIMER, 2), "??"},
        {derivedSource(SOURCE_FUNCTION, FUNC_THROTTLE), "Thr"},
        {derivedSource(SOURCE_FUNCTION, FUNCTION_BUTTERFLY), "But"},
        {derivedSource(SOURCE_FUNCTION, 43), "..."},
        {derivedSource(SOURCE_SERVO, 0), "O1"},
        {derivedSource(SOURCE_SERVO, 23), "O24"},
        {derivedSource(SOURCE_FLIGHT_MODE, 1), "FM0"},
        {derivedSource(SOURCE_FLIGHT_MODE, 7), "FM1"},
        {derivedSource(SOURCE_FLIGHT_MODE, 3), "??"},
        {derivedSource(80), "Q1"},
        {derivedSource(89), "Q10"},
        {derivedSource(90), "CH1"},
        {derivedSource(97), "CH8"},
        {derivedSource(106), "Tr1"},
        {derivedSource(111), "Tr6"},
        {derivedSource(116), "Ab1"},
        {derivedSource(127), "MAX"},
        {derivedSource(72), "??"},
        {derivedSource(105), "??"},
        {derivedSource(126), "??"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.item.getLabel(), c.label) << "kind " << int(c.item.sourceKind) << " id " << c.item.id;
}

// Reading an accelerometer source needs the model access. The item takes it when nobody holds it
// and gives it back, but inside a caller's access it must read without taking or releasing
// anything. Neither path may count an access error or mark the model as changed.
TEST(SwitchItem, TakesTheModelAccessOnlyWhenItIsFree)
{
    // The counter is global and may already be above 0, so the test compares with its starting
    // value.
    const int errors = modelAccessErrors;
    config.model.modelChanged = 0;
    SwitchItem axis = derivedSource(SOURCE_ACCEL_FIRST);

    ASSERT_FALSE(modelEditing);
    axis.getValue();
    EXPECT_FALSE(modelEditing);  // released again

    Model::startEditing();
    axis.getValue();
    EXPECT_STREQ(axis.getLabel(), "GX");
    // Releasing here would leave the caller editing without the access, and its own finishEditing
    // would then have nothing to end.
    EXPECT_TRUE(modelEditing);  // the caller's access is not released
    config.model.finishEditing(false);

    EXPECT_EQ(modelAccessErrors, errors);
    EXPECT_EQ(config.model.modelChanged, 0);
}

TEST(SwitchItem, TeacherModeFollowsTheStudentOnEmulatedControls)
{
    Model& m = current();
    config.setTrainerMode(TRAINER_TEACHER);
    packetTimeout2 = 0;
    // A record is matched by its source, not by how that source is read: this one holds the middle
    // position, yet it serves the rows that read the same switch at its upper position or
    // proportionally. Channels count from 1, so channel 3 reads studentInputs[2].
    m.trSwitches[0].sw = controlSwitch(SA, 0);
    m.trSwitches[0].enable = 1;
    m.trSwitches[0].channel = 3;
    m.trSwitches[1].sw = derivedSource(2);
    m.trSwitches[1].enable = 1;
    m.trSwitches[1].channel = 4;
    m.trSwitches[2].sw = proportionalControl(P1);
    m.trSwitches[2].enable = 0;  // disabled: the own control is read
    m.trSwitches[2].channel = 5;
    // Different from the own value of 1500 set next, so a disabled record that was followed anyway
    // would show up.
    studentInputs[4] = -3000;
    setControl(P1, 1500);
    // The student's switch must be the only possible origin of a 4000 in the rows for this
    // control, since its own position is the opposite end.
    setControl(SA, -4000);

    struct Case {
        const char* name;
        SwitchItem item;
        int16_t student2, student3;
        int16_t expected;
    };
    // The student's channel carries no exact switch position, so a position counts as reached
    // within 1332 units: 4000 - 2668 = 1332 matches, 2667 is one too far, and -1332 still counts
    // as the middle. Derived switches keep their strict comparison, with 1001 on and 1000 off at a
    // threshold of 1000.
    const Case cases[] = {
        {"physical switch, 2668 is near 4000", controlSwitch(SA, 4000), 2668, 0, 4000},
        {"physical switch, 2667 is not", controlSwitch(SA, 4000), 2667, 0, -4000},
        {"physical switch at the middle", controlSwitch(SA, 0), -1332, 0, 4000},
        {"physical switch reversed", controlSwitch(SA, 4000, SWITCH_REVERSED), 4000, 0, -4000},
        {"proportional full range", proportionalControl(SA), -2500, 0, -2500},
        {"proportional folded", proportionalControl(SA, false), -2000, 0, 1000},
        {"derived above its threshold", derivedSource(2, 0, 1000), 0, 1001, 4000},
        {"derived at its threshold", derivedSource(2, 0, 1000), 0, 1000, -4000},
        {"disabled record: own control", proportionalControl(P1), 0, 0, 1500},
        {"no record for the source", controlSwitch(5, 4000), 4000, 4000, -4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        studentInputs[2] = c.student2;
        studentInputs[3] = c.student3;
        SwitchItem s = c.item;
        TeacherActive = true;
        EXPECT_EQ(s.getValue(), c.expected);
        // The same inside the model access, as the cycle reads.
        SwitchItem inCycle = c.item;
        Model::startEditing();
        EXPECT_EQ(inCycle.getValue(), c.expected) << "inside the model access";
        config.model.finishEditing(false);
    }

    // Outside teacher mode the own controls count again.
    TeacherActive = false;
    // The student now sends the very position asked for, while the own switch stays at -4000; only
    // the own control can give the expected result.
    studentInputs[2] = 4000;
    SwitchItem sa = controlSwitch(SA, 4000);
    EXPECT_EQ(sa.getValue(), -4000);
    // A silent student link reads 0.
    TeacherActive = true;
    packetTimeout2 = 2000;
    SwitchItem prop = proportionalControl(SA);
    // The channel still holds 4000 and the own control is at -4000, so 0 shows that a lost link
    // falls back to neither of them.
    EXPECT_EQ(prop.getValue(), 0);
}

TEST(SwitchItem, LoadAndSettersKeepTheSlotBits)
{
    struct Case {
        const char* name;
        bool allowed;
        int16_t id;
        int8_t kind;
        bool reverse, proportional, fullRange, bit5;
        int16_t threshold;
        bool thresholdValid;
        uint8_t index, flags;
        int16_t storedThreshold;
    };
    // In the flags column, 0x01 is reversed, 0x02 proportional, 0x04 three-state, 0x08 the slot's
    // permission for proportional sources, 0x10 full range and 0x20 bit5. A derived switch becomes
    // three-state even without a valid threshold, which is then stored as 0, whereas a control
    // needs a valid one. A refused proportional source is still loaded, only without its 0x02.
    const Case cases[] = {
        {"control switch", false, 9, -1, false, false, true, false, 0, false, 8, 0x10, 0},
        {"control three-state", false, 3, -1, true, false, false, false, 1000, true, 2, 0x05, 1000},
        {"proportional refused by the slot", false, 1, -1, false, true, true, false, 0, false, 0, 0x10, 0},
        {"proportional allowed", true, 1, -1, false, true, true, true, 0, false, 0, 0x3A, 0},
        {"unknown control id", false, 40, -1, false, false, false, false, 0, false, 0xFF, 0x00, 0},
        {"derived: threshold dropped", true, 0, 5, false, false, true, false, 1234, false, 0xFF, 0x1C, 0},
        {"derived: threshold kept", false, 0, 5, false, false, true, false, 1234, true, 0xFF, 0x14, 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchItem s(c.allowed, true);
        s.flags |= SWITCH_LATCH;
        s.loadSwitch(c.id, c.kind, c.reverse, c.proportional, c.fullRange, c.bit5, c.threshold,
                     c.thresholdValid);
        // These bits describe the slot, not the source, so loading another source must leave them
        // alone. The constructor's second argument supplies the voice exclusion, and the latch is
        // set by hand above.
        const uint8_t kept = SWITCH_VOICE_EXCLUDED | SWITCH_LATCH | (c.allowed ? SWITCH_PROP_ALLOWED : 0);
        EXPECT_EQ(s.flags, c.flags | kept);
        EXPECT_EQ(s.controlIndex, c.index);
        EXPECT_EQ(s.threshold, c.storedThreshold);
        EXPECT_EQ(s.id, c.id);
        EXPECT_EQ(s.sourceKind, c.kind);
    }

    SwitchItem fixed(false, false);
    // Here the refusal is complete and the slot stays unassigned, unlike loadSwitch, which keeps
    // the source and drops only the proportional reading.
    fixed.setProportionalFunc(0, 1);
    EXPECT_FALSE(fixed.isAssigned());  // the slot does not take a proportional source
    SwitchItem s(true, false);
    s.flags |= SWITCH_THREE_STATE;
    s.threshold = 77;
    // A proportional reading has no threshold to compare with, so the setter clears the
    // three-state flag and the old threshold of 77 together with it.
    s.setProportionalFunc(0, 1);
    EXPECT_EQ(s.flags & (SWITCH_PROPORTIONAL | SWITCH_THREE_STATE), SWITCH_PROPORTIONAL);
    EXPECT_EQ(s.threshold, 0);
    EXPECT_EQ(s.getAssignedControl(), &config.control.items[0]);
    s.flags |= SWITCH_THREE_STATE;
    // Going back to a switch clears the proportional flag but keeps the three-state flag set just
    // before; the arguments are index, id and threshold.
    s.setSwitchFunc(8, 9, -4000);
    EXPECT_EQ(s.flags & (SWITCH_PROPORTIONAL | SWITCH_THREE_STATE), SWITCH_THREE_STATE);
    EXPECT_EQ(s.threshold, -4000);
    EXPECT_EQ(s.getAssignedControl(), &config.control.items[8]);
    // A derived source has no physical control, so the index becomes 0xFF and getAssignedControl
    // returns null from then on.
    s.setSpecialFunc(SOURCE_TIMER, 100, 3);
    EXPECT_EQ(s.controlIndex, 0xFF);
    EXPECT_EQ(s.sourceKind, SOURCE_TIMER);
    EXPECT_EQ(s.id, 3);
    EXPECT_TRUE(s.flags & SWITCH_THREE_STATE);
    EXPECT_EQ(s.getAssignedControl(), nullptr);
    SwitchItem idless = controlSwitch(2, 0);
    // The id decides whether a control is assigned: with 0 there is none, even though the index
    // still points at a valid one.
    idless.id = 0;
    EXPECT_EQ(idless.getAssignedControl(), nullptr);
}

// The function and flight-mode records with real sources behind them.
TEST(ModelRecords, FunctionInputsTrimAndDifferentialReadTheirSources)
{
    ModelFunction f;
    f.control = proportionalControl(P1);
    setControl(P1, -1500);
    EXPECT_EQ(f.updateInputs(), -1500);
    f.flags |= FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES;
    EXPECT_EQ(f.updateTrainerInputs(2000), 2000);  // replacing: the teacher's control does not count
    f.flags &= ~FUNCTION_TRAINER_REPLACES;
    // Without replacement the own control and the trainer's input add up: -1500 + 2000 = 500. With
    // the own control at 3000 the sum would be 5000 and is held at 4000.
    EXPECT_EQ(f.updateTrainerInputs(2000), 500);
    f.trainerValue = 100;
    setControl(P1, 3000);
    EXPECT_EQ(f.updateTrainerInputs(2000), 4000);  // clamped

    f.trimControl = proportionalControl(1);
    setControl(1, 4000);
    // The trim reading is scaled by its maximum in percent, so full deflection gives 4000 * 50 /
    // 100 = 2000.
    EXPECT_EQ(f.getTrimValue(), 2000);  // trim max 50
    setControl(1, -4000);
    EXPECT_EQ(f.getTrimValue(), -2000);

    FlightMode fm;
    fm.aDiffPos[0] = 125;
    // The switch's reading scales this adjustment and its sign decides the direction: at 4000 one
    // side gets 100 + 10 = 110 % (4400) and the other 100 - 10 = 90 % (3600), and at -4000 the
    // first side drops to 3600. The 125 % limit applies to the adjusted sum, not to the stored
    // value.
    fm.aDiffVal = 10;
    fm.aDiffSwitch = proportionalControl(2);
    setControl(2, 4000);
    EXPECT_EQ(fm.getAileronDiffered(&config.model, 4000, 0, true), 5000);  // 135 % clamped to 125 %
    fm.aDiffPos[0] = 100;
    EXPECT_EQ(fm.getAileronDiffered(&config.model, 4000, 0, true), 4400);
    EXPECT_EQ(fm.getAileronDiffered(&config.model, 4000, 0, false), 3600);  // the other side loses it
    setControl(2, -4000);
    EXPECT_EQ(fm.getAileronDiffered(&config.model, 4000, 0, true), 3600);
}

}  // namespace test_switch_items
