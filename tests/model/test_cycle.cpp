// The per-cycle computation on the current model through the tick's model sequence: flight-mode
// changes, trainer modes, the pre-flight run states, the throttle start lock, the automatic
// trim, the order of the logical switches, and the output vector.

#include "cycletest.h"

#include "runtime/localecpp.h"

namespace test_cycle {

namespace {

// Flight mode 2 on Sa up, with the aileron's input delay of 1 s in both modes.
class FlightModeCycle : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        addFunction(FUNC_AILERON, 0);
        addFunction(FUNC_ELEVATOR, 1);
        ASSERT_EQ(m.copyFlightMode(0), 0);
        m.flightModes[1].sw = controlSwitch(8, 4000);
        for (int mode = 0; mode < 2; mode++)
            shaping(FUNC_AILERON, mode).delayPos = shaping(FUNC_AILERON, mode).delayNeg = 10;
        FunctionMix mix;
        mix.intensity = 100;
        mix.delaySwP = mix.delaySwN = 50;
        ASSERT_EQ(m.addMix(mix, FUNC_AILERON, FUNC_ELEVATOR, false), 0);
        m.runState = 4;
    }
};

}  // namespace

TEST_F(FlightModeCycle, AChangeRunsTwoPassesInWhichEveryDelayJumps)
{
    ModelFunction& ail = *m.getFunctionById(FUNC_AILERON);
    // Output 1 follows the aileron, with a fade of 1 s into flight mode 2.
    m.servos.data[0].servoCode = 257;
    m.flightModes[1].delay = 10;
    // Just loaded (no previous mode): one pass, the delays jump to the controls.
    setHostPosition(0, 1000);
    cycle();
    EXPECT_EQ(ail.output, 1000);
    EXPECT_EQ(m.servos.data[0].getLastValue(), 1000);
    EXPECT_EQ(m.previousFlightMode, 0);

    // In the same mode the delays slew: 160 per 20 ms for a delay of 1 s.
    setHostPosition(0, 4000);
    cycle();
    EXPECT_EQ(ail.output, 1160);
    EXPECT_EQ(m.mixesMain.data[0].switchState, 4000);
    m.mixesMain.data[0].switchState = 0;

    // Sa moves to flight mode 2: two passes, both flagged, every delay at its target. The
    // servo's fade starts in both: from 1160 toward 4000 by 56, then by 55.
    setHostPosition(8, 4000);
    cycle();
    EXPECT_EQ(m.actualFlightMode, 1);
    EXPECT_EQ(m.servos.data[0].getLastValue(), 1271);
    EXPECT_EQ(ail.delayState, 4000);
    EXPECT_EQ(ail.mirroredDelayState, -4000);
    EXPECT_EQ(ail.output, 4000);
    EXPECT_EQ(ail.mirroredOutput, -4000);
    EXPECT_EQ(m.mixesMain.data[0].switchState, 4000);
    EXPECT_EQ(m.previousFlightMode, 1);
    EXPECT_EQ(outputs().size(), m.servos.count);  // the last pass's outputs only

    // The cycle after: one pass, slewing again.
    setHostPosition(0, 0);
    cycle();
    EXPECT_EQ(ail.output, 3840);
}

TEST_F(FlightModeCycle, AModeAfterAResetIsNoChange)
{
    // A change would start output 1's fade of 1 s.
    m.servos.data[0].servoCode = 257;
    m.flightModes[1].delay = 10;
    setHostPosition(0, 2000);
    setHostPosition(8, 4000);
    m.previousFlightMode = -1;
    cycle();
    EXPECT_EQ(m.servos.data[0].getLastValue(), 2000);
    EXPECT_EQ(m.previousFlightMode, 1);
}

TEST_F(CycleTest, StudentSendsRawControlsAndComputesNothingElse)
{
    addFunction(FUNC_AILERON, 0);
    addFunction(FUNC_ELEVATOR, 1);
    ModelFunction& ail = *m.getFunctionById(FUNC_AILERON);
    ModelFunction& ele = *m.getFunctionById(FUNC_ELEVATOR);
    ail.trainerChannel = 3;
    ele.trainerChannel = 0;
    shaping(FUNC_AILERON).dualRate[0] = 50;  // not applied: the teacher shapes
    for (TrainerSwitch& t : m.trSwitches)
        t.sw.reset();
    m.trSwitches[0].sw = proportionalControl(6);
    m.trSwitches[0].channel = 1;
    m.trSwitches[1].sw = proportionalControl(7);
    m.trSwitches[1].channel = 5;
    m.trSwitches[1].enable = 0;
    config.trainerMode = TRAINER_STUDENT;
    m.runState = 1;
    setHostPosition(0, 1000);
    setHostPosition(1, 2000);
    setHostPosition(6, -3000);
    setHostPosition(7, 3000);
    cycle();
    EXPECT_EQ(outputs(), (std::vector<short>{-3000, 0, 1000}));
    EXPECT_EQ(m.runState, 1);
    EXPECT_EQ(m.previousFlightMode, -1);
    EXPECT_FALSE(TeacherActive);
}

TEST_F(CycleTest, TeacherTakesTheStudentWhileItsLinkIsUp)
{
    addFunction(FUNC_AILERON, 0);
    ModelFunction& ail = *m.getFunctionById(FUNC_AILERON);
    ail.trainerChannel = 1;
    ail.flags |= FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES;
    m.trainerSwitch = controlSwitch(9, 4000);
    m.runState = 4;
    studentInputs[0] = 2000;
    PPMInputs[0] = -1000;
    PPMInputsTimeout = 0;
    setHostPosition(0, 500);
    struct Case {
        const char* name;
        int32_t mode;
        uint16_t silentFor;
        bool switchOn;
        int16_t output;
        bool teacher;
    };
    const Case cases[] = {
        {"link up", TRAINER_TEACHER, 100, true, 2000, true},
        {"link silent for 1999 ms", TRAINER_TEACHER, 1999, true, 2000, true},
        {"link silent for 2000 ms", TRAINER_TEACHER, 2000, true, 500, false},
        {"trainer switch off", TRAINER_TEACHER, 100, false, 500, false},
        {"PPM teacher", TRAINER_TEACHER_PPM, 5000, true, -1000, true},
        {"trainer off", TRAINER_OFF, 100, true, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.trainerMode = c.mode;
        packetTimeout2 = c.silentFor;
        setHostPosition(9, c.switchOn ? 4000 : -4000);
        TeacherActive = !c.teacher;
        cycle();
        EXPECT_EQ(ail.output, c.output);
        EXPECT_EQ(TeacherActive, c.teacher);
    }
}

TEST_F(CycleTest, PreflightCheckHoldsTimersUntilTheControlsAreInPlace)
{
    addFunction(FUNC_THROTTLE, 2);
    config.control.items[2].setRequiredPosition(REQUIRED_LOW, false);
    Timer timer;
    ASSERT_EQ(m.addTimer(timer), 0);
    const char* check = Locale::get(313)->text;
    timerButtonState = 1;
    m.runState = 1;
    setHostPosition(2, 0);  // the throttle stick is not low

    cycle();
    EXPECT_EQ(m.runState, 2);
    EXPECT_TRUE(m.modelFlags & MODEL_PREFLIGHT_VIOLATED);
    EXPECT_EQ(timerButtonState, 0);
    EXPECT_STREQ(Form::statusMessage.text, check);

    // With controls the model does not know, the message is left to the form that lists them.
    Form::setStatusMessage(static_cast<const char*>(nullptr), 0);
    m.controlDifferent = 1;
    cycle();
    EXPECT_EQ(m.runState, 2);
    EXPECT_EQ(Form::statusMessage.length, 0);
    m.controlDifferent = 0;

    // An autotrim switch that is on holds the check as well.
    setHostPosition(2, -4000);
    m.autotrimSwitch = controlSwitch(10, 4000);
    setHostPosition(10, 4000);
    cycle();
    EXPECT_EQ(m.runState, 2);
    setHostPosition(10, -4000);

    // Controls in place: 2 -> 3 in the transform, the timers still held; the tick's timer
    // step turns 3 into 4, and from then on the timers count.
    timerButtonState = 1;
    cycle();
    EXPECT_EQ(m.runState, 3);
    EXPECT_FALSE(m.modelFlags & MODEL_PREFLIGHT_VIOLATED);
    EXPECT_EQ(m.timers.data[0].time, 0);
    cycle();
    EXPECT_EQ(m.runState, 4);
    EXPECT_EQ(m.timers.data[0].time, 20);
    EXPECT_EQ(m.modelTime, 20u);
}

TEST_F(CycleTest, TransmitterDifferentKeepsThePreflightCheck)
{
    m.runState = 2;
    m.transmitterDifferent = 1;
    cycle();
    EXPECT_EQ(m.runState, 2);
    m.transmitterDifferent = 0;
    cycle();
    EXPECT_EQ(m.runState, 3);
}

TEST(PreflightCheck, StopByRunState)
{
    Model& m = config.model;
    const int32_t cases[][3] = {{0, 1, 0}, {1, 0, 1}, {2, 1, 4}, {3, 1, 4}, {4, 1, 4}};
    for (const auto& c : cases) {
        m.runState = c[0];
        m.modelFlags |= MODEL_PREFLIGHT_VIOLATED;
        EXPECT_EQ(m.stopPreflightCheck(), c[1]) << c[0];
        EXPECT_EQ(m.runState, c[2]);
        EXPECT_EQ((m.modelFlags & MODEL_PREFLIGHT_VIOLATED) != 0, c[2] != 4) << c[0];
    }
}

TEST_F(CycleTest, ThrottleStaysAtIdleUntilItsStickRestsThereForTenCycles)
{
    struct Case {
        const char* name;
        int32_t type;
        bool singleDirection;
        int16_t idleStick;
        int16_t lockedOutput;
    };
    const Case cases[] = {
        {"aeroplane", MODEL_AERO, true, -4000, -4000},
        {"copter with a two-way motor", MODEL_COPTER, false, -3000, -4000},
        {"general model, one-way motor", MODEL_GENERAL, true, -4000, -4000},
        {"general model, two-way motor", MODEL_GENERAL, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addFunction(FUNC_THROTTLE, 2);
        ModelFunction& thr = *m.getFunctionById(FUNC_THROTTLE);
        m.modelType = c.type;
        m.modelFlags = c.singleDirection ? m.modelFlags | MODEL_MOTOR_SINGLE_DIRECTION
                                         : m.modelFlags & ~MODEL_MOTOR_SINGLE_DIRECTION;
        m.runState = 4;
        m.throttleStartCount = 10;
        setHostPosition(2, 3000);
        cycle();
        EXPECT_EQ(thr.output, c.lockedOutput);
        EXPECT_EQ(m.throttleStartCount, 10);
        // Five cycles at idle, then away again: the count starts over.
        setHostPosition(2, c.idleStick);
        for (int i = 0; i < 5; i++)
            cycle();
        EXPECT_EQ(m.throttleStartCount, 5);
        setHostPosition(2, 3000);
        cycle();
        EXPECT_EQ(m.throttleStartCount, 10);
        EXPECT_EQ(thr.output, c.lockedOutput);
        setHostPosition(2, c.idleStick);
        for (int i = 0; i < 10; i++)
            cycle();
        EXPECT_EQ(m.throttleStartCount, 0);
        setHostPosition(2, 3000);
        cycle();
        EXPECT_EQ(thr.output, 3000);
    }
}

TEST_F(CycleTest, HeldFunctionKeepsItsInput)
{
    ModelFunction& ail = addFunction(FUNC_AILERON, 0);
    m.runState = 4;
    setHostPosition(0, 1000);
    cycle();
    m.heldFunction = FUNC_AILERON;
    setHostPosition(0, 3000);
    cycle();
    EXPECT_EQ(ail.output, 1000);
    m.heldFunction = 0;
    cycle();
    EXPECT_EQ(ail.output, 3000);
}

TEST_F(CycleTest, AutomaticTrimWalksTheTrimWithTheStick)
{
    struct Case {
        const char* name;
        bool reversed;
        int16_t stick;
        bool formOpen;
        int16_t autotrimSwitch;  // Sc, the autotrim switch; 0 = unassigned
        int cycles;
        int8_t raw;
    };
    const Case cases[] = {
        // At full deflection a step every second cycle, the first at once.
        {"full up", false, 4000, true, 0, 1, 1},
        {"full up, 2 cycles", false, 4000, true, 0, 2, 1},
        {"full up, 3 cycles", false, 4000, true, 0, 3, 2},
        {"full down", false, -4000, true, 0, 3, -2},
        // A reversed control moves the trim against the stick (with the function's input).
        {"reversed", true, 4000, true, 0, 3, -2},
        {"10 % never trims", false, 400, true, 0, 300, 0},
        {"just above 10 %: one step per 4 s", false, 401, true, 0, 200, 1},
        {"just above 10 %, 4 s later", false, 401, true, 0, 201, 2},
        {"trim form closed", false, 4000, false, 0, 3, 0},
        {"autotrim switch off", false, 4000, true, -4000, 3, 0},
        {"autotrim switch on", false, 4000, true, 4000, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addFunction(FUNC_AILERON, 0);
        ModelFunction& ail = *m.getFunctionById(FUNC_AILERON);
        if (c.reversed)
            ail.control.flags |= SWITCH_REVERSED;
        m.flightModes[0].trims[1].function = FUNC_AILERON;
        if (c.formOpen)
            m.modelFlags |= MODEL_TRIM_FORM_OPEN;
        if (c.autotrimSwitch) {
            m.autotrimSwitch = controlSwitch(10, 4000);
            setHostPosition(10, c.autotrimSwitch);
        }
        m.runState = 4;
        setHostPosition(0, c.stick);
        for (int i = 0; i < c.cycles; i++)
            cycle();
        EXPECT_EQ(m.flightModes[0].trims[1].value, c.raw);
        if (c.raw == 0) {
            EXPECT_EQ(m.trimAccumulators[1], 0);
        }
    }
}

// A walk stopped by the stick or by closing the form starts afresh: the next full stick steps at once.
TEST_F(CycleTest, AutomaticTrimStartsAfreshAfterAPause)
{
    const struct {
        const char* name;
        int16_t pauseStick;
        bool pauseFormOpen;
    } cases[] = {{"stick back to centre", 0, true}, {"trim form closed", 4000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addFunction(FUNC_AILERON, 0);
        m.flightModes[0].trims[1].function = FUNC_AILERON;
        m.runState = 4;
        m.modelFlags |= MODEL_TRIM_FORM_OPEN;
        setHostPosition(0, 4000);
        cycle();
        ASSERT_EQ(m.flightModes[0].trims[1].value, 1);
        ASSERT_NE(m.trimAccumulators[1], 0);

        if (!c.pauseFormOpen)
            m.modelFlags &= ~MODEL_TRIM_FORM_OPEN;
        setHostPosition(0, c.pauseStick);
        cycle();
        cycle();
        EXPECT_EQ(m.trimAccumulators[1], 0);

        m.modelFlags |= MODEL_TRIM_FORM_OPEN;
        setHostPosition(0, 4000);
        cycle();
        EXPECT_EQ(m.flightModes[0].trims[1].value, 2);
    }
}

TEST_F(CycleTest, LogicalSwitchesSeeLowerOnesOfThisCycleAndHigherOnesOfTheLast)
{
    auto passThrough = [](LogicSwitch& ls, const SwitchItem& input) {
        ls.input1 = input;
        ls.conditions = LOGSW_GREATER;
        ls.logicType = LOGSW_PASS;
        ls.flags |= LOGIC_ENABLED;
    };
    passThrough(m.logSwitches.data[1], proportionalControl(0));                 // L2: P1 > 0
    passThrough(m.logSwitches.data[0], derivedSource(SOURCE_LOGIC_FIRST + 1));  // L1 reads L2
    passThrough(m.logSwitches.data[2], derivedSource(SOURCE_LOGIC_FIRST + 1));  // L3 reads L2
    // The telemetry controls come first: L4 sees Mx1's output of this cycle (its default, 100 %,
    // with no sensor value).
    passThrough(m.logSwitches.data[3], derivedSource(SOURCE_TELEMETRY_FIRST));
    m.telemControls.data[0].flags = TELCTRL_ENABLED;
    m.telemControls.data[0].sensorId = 0x12345;
    m.telemControls.data[0].defaultValue = 100;
    setHostPosition(0, 4000);
    cycle();
    EXPECT_EQ(m.logSwitches.data[1].output, 4000);
    EXPECT_EQ(m.logSwitches.data[2].output, 4000);   // this cycle's L2
    EXPECT_EQ(m.logSwitches.data[0].output, -4000);  // last cycle's L2
    EXPECT_EQ(m.logSwitches.data[3].output, 4000);
    cycle();
    EXPECT_EQ(m.logSwitches.data[0].output, 4000);
}

// L1 = Sa OR an unassigned input, on 0.5 s after Sa goes up; the gear function drives output 1
// from L1 read as a switch at a derived source's switch point 0. Sa as the picker stores it when
// moved up: a two-position switch at its point 4000. With Sa down L1 rests at 0 (the unassigned
// input reads 0), which must read as off, not keep the last decision.
TEST_F(CycleTest, AnOrWithAnUnassignedInputFollowsItsSwitchBothWays)
{
    config.control.items[8].type = CONTROL_SWITCH2;
    LogicSwitch& l1 = m.logSwitches.data[0];
    l1.input1 = controlSwitch(8, 4000);
    l1.logicType = LOGSW_OR;
    l1.upTime = 5;
    l1.delayTypes = 0x01;
    l1.flags |= LOGIC_ENABLED;
    ModelFunction gear = makeFunction(FUNC_GEAR);
    gear.control = derivedSource(SOURCE_LOGIC_FIRST);
    ASSERT_EQ(m.addFunction(gear), 0);
    m.servos.data[0].servoCode = SERVO_GEA_FIRST;
    m.runState = 4;

    struct Step {
        int16_t sa;
        int cycles;  // of 20 ms
        int16_t l1, output1;
    };
    const Step steps[] = {
        {-4000, 5, 0, -4000},   {4000, 25, 0, -4000},    // within the up delay
        {4000, 2, 4000, 4000},  {-4000, 1, 0, -4000},    // no down delay: back at once
        {-4000, 100, 0, -4000}, {4000, 27, 4000, 4000},  // and once more
        {-4000, 1, 0, -4000},
    };
    for (const Step& s : steps) {
        setHostPosition(8, s.sa);
        for (int i = 0; i < s.cycles; i++)
            cycle();
        ASSERT_GT(out.count, 0u);
        EXPECT_EQ(l1.output, s.l1) << "Sa " << s.sa << " after " << s.cycles << " cycles";
        EXPECT_EQ(out.data[0], s.output1) << "Sa " << s.sa << " after " << s.cycles << " cycles";
    }
}

TEST_F(CycleTest, OutputsThatTheVectorCannotTakeAreDropped)
{
    for (TrainerSwitch& t : m.trSwitches)
        t.sw.reset();
    m.trSwitches[0].sw = proportionalControl(6);
    m.trSwitches[0].channel = 1;
    m.trSwitches[1].sw = proportionalControl(7);
    m.trSwitches[1].channel = 5;
    config.trainerMode = TRAINER_STUDENT;
    setHostPosition(6, 1111);
    setHostPosition(7, 2222);
    Vector<short> small(2);  // room for two channels only
    Model::startEditing();
    m.updateValues();
    m.transform(small, 20);
    m.finishEditing(false);
    ASSERT_EQ(small.count, 1);
    EXPECT_EQ(small.data[0], 1111);  // not overwritten by channel 5's value
    EXPECT_TRUE(small.flags & VECTOR_ALLOC_FAILED);

    // A growable vector fills the channels in between with zeros.
    cycle();
    EXPECT_EQ(outputs(), (std::vector<short>{1111, 0, 0, 0, 2222}));
}

TEST(ApplyDelay, SlewsByTheDelayAndJumpsOnAFlightModeChange)
{
    Model& m = config.model;
    struct Case {
        const char* name;
        short target, current;
        uint8_t up, down;
        short dt;
        bool modeChanged;
        short expect;
    };
    const Case cases[] = {
        {"up", 4000, 0, 10, 0, 20, false, 160},
        {"the rest below a step", 100, 0, 10, 0, 20, false, 100},
        {"down", -4000, 0, 0, 10, 20, false, -160},
        {"down without a down delay", -4000, 0, 10, 0, 20, false, -4000},
        {"at least one unit", 4000, 0, 255, 0, 1, false, 1},
        {"slow cycle", 4000, 0, 10, 0, 200, false, 1600},
        {"flight-mode change", 4000, 0, 10, 10, 20, true, 4000},
    };
    for (const Case& c : cases) {
        m.actualFlightMode = 0;
        m.previousFlightMode = c.modeChanged ? 1 : 0;
        EXPECT_EQ(m.applyDelay(c.target, c.current, c.up, c.down, c.dt), c.expect) << c.name;
    }
}

TEST_F(CycleTest, AModelThatIsNotRunningComputesNothing)
{
    ModelFunction& ail = addFunction(FUNC_AILERON, 0);
    ail.output = 1234;
    ail.delayState = 99;
    setHostPosition(0, 2000);
    m.runState = 0;
    cycle();
    EXPECT_EQ(ail.output, 0);
    EXPECT_EQ(ail.delayState, 0);
    EXPECT_EQ(m.previousFlightMode, -1);
    EXPECT_EQ(outputs(), std::vector<short>{0});

    // Loading (run state 1) starts the delays at the input and the mirrored side at its negation.
    m.runState = 1;
    shaping(FUNC_AILERON).delayPos = 10;
    cycle();
    EXPECT_EQ(ail.delayState, 2000);
    EXPECT_EQ(ail.mirroredDelayState, -2000);
    EXPECT_EQ(m.runState, 3);
}

TEST_F(CycleTest, MirroredSideAndHistoryOfTheOutputs)
{
    addFunction(FUNC_ELEVATOR, 1);
    addFunction(FUNC_RUDDER, 3);
    ModelFunction& ele = *m.getFunctionById(FUNC_ELEVATOR);
    ModelFunction& rud = *m.getFunctionById(FUNC_RUDDER);
    for (int16_t code : {FUNC_ELEVATOR, FUNC_RUDDER}) {
        shaping(code).dualRate[0] = 50;   // positive side
        shaping(code).dualRate[1] = 100;  // negative side
    }
    m.runState = 4;
    setHostPosition(1, 2000);
    setHostPosition(3, 2000);
    cycle();
    // A mirrored pair runs the negated input through the same shaping.
    EXPECT_EQ(rud.output, 1000);
    EXPECT_EQ(rud.mirroredOutput, -2000);
    EXPECT_EQ(ele.mirroredOutput, ele.output);
    shaping(FUNC_RUDDER).flags &= ~SPEC_SYM;
    cycle();
    EXPECT_EQ(rud.mirroredOutput, -1000);
    // The totals of the last cycle move to the previous pair.
    EXPECT_EQ(rud.previousPositiveTotal, 1000);
    EXPECT_EQ(rud.previousNegativeTotal, -2000);
    EXPECT_EQ(rud.positiveTotal, 1000);
    EXPECT_EQ(rud.negativeTotal, -1000);
}

TEST_F(CycleTest, MLinkSeesTheSLinkSharesOfTheLastCycle)
{
    addFunction(FUNC_AILERON, 0);
    addFunction(FUNC_ELEVATOR, 1);
    addFunction(FUNC_RUDDER, 3);
    FunctionMix toElevator;
    toElevator.intensity = 100;
    toElevator.bits = MIX_DIRECTION | 1 << 3;  // S-Link 1
    ASSERT_EQ(m.addMix(toElevator, FUNC_AILERON, FUNC_ELEVATOR, false), 0);
    FunctionMix fromElevator;
    fromElevator.intensity = 100;
    fromElevator.bits = MIX_DIRECTION | 1 << 1;  // M-Link 1
    ASSERT_EQ(m.addMix(fromElevator, FUNC_ELEVATOR, FUNC_RUDDER, false), 0);
    m.runState = 4;
    setHostPosition(0, 1000);
    cycle();
    EXPECT_EQ(m.getFunctionById(FUNC_ELEVATOR)->positiveTotal, 1000);
    EXPECT_EQ(m.mixesMain.data[1].result, 0);  // last cycle's total was 0
    cycle();
    EXPECT_EQ(m.mixesMain.data[1].result, 1000);
}

TEST_F(CycleTest, FlightModeShortOfMixSettingsGetsDefaultOnes)
{
    addFunction(FUNC_AILERON, 0);
    addFunction(FUNC_ELEVATOR, 1);
    FunctionMix mix;
    mix.intensity = 100;
    ASSERT_EQ(m.addMix(mix, FUNC_AILERON, FUNC_ELEVATOR, false), 0);
    m.flightModes[0].mixValues.clear();
    m.runState = 4;
    setHostPosition(0, 4000);
    cycle();
    ASSERT_EQ(m.flightModes[0].mixValues.count, 1);
    const FunctionMix& created = m.flightModes[0].mixValues.data[0];
    EXPECT_EQ(created.intensity, 0);
    EXPECT_EQ(created.bits, 0x81);
    EXPECT_EQ(created.sOutput[0], 100);
    EXPECT_EQ(created.sOutputN[3], 100);
    EXPECT_EQ(m.mixesMain.data[0].result, 0);
}

TEST_F(CycleTest, GyroAndGovernorCurvesTakeTheirGainControls)
{
    struct Case {
        const char* name;
        int16_t code;
        int gainControl;  // index into the flight mode's gyro (or governor) controls
        int gainPoint;    // curve point 0..2 the gain shifts
        int8_t gainByte;  // signed percent, stored after the curve points
        int16_t input;
        int16_t output;
    };
    const Case cases[] = {
        {"governor, centre point up by half", FUNC_GOVERNOR, 1, 1, 50, 0, 2000},
        {"governor, top point down past 0", FUNC_GOVERNOR, 2, 2, -128, 4000, -1120},
        {"gyro 1, centre", FUNC_GYRO1, 1, 1, -25, 0, -1000},
        {"gyro 2, its own controls", FUNC_GYRO2, 4, 1, 25, 0, 1000},
        // A gyro's gain never turns a point's sign: the top point falls to 0.
        {"gyro 3, top point kept from turning", FUNC_GYRO3, 8, 2, -100, 4000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addFunction(c.code, 0);
        ModelFunction& fn = *m.getFunctionById(c.code);
        FunctionSpec& s = shaping(c.code);
        s.pointsOut[3 + c.gainPoint] = c.gainByte;
        FlightMode& fm = m.flightModes[0];
        SwitchItem* controls = c.code == FUNC_GOVERNOR ? fm.governorControls : fm.gyroControls;
        controls[c.gainControl] = proportionalControl(1);
        setHostPosition(1, 4000);
        setHostPosition(0, c.input);
        m.runState = 4;
        cycle();
        EXPECT_EQ(fn.output, c.output);
        EXPECT_EQ(fn.mirroredOutput, fn.output);
    }
}

TEST_F(CycleTest, ModelTypePicksTheAirbrakeOrTheThrottleLimiter)
{
    ModelFunction& thr = addFunction(FUNC_THROTTLE, 2);
    FlightMode& fm = m.flightModes[0];
    fm.brakeSwitch = proportionalControl(3);
    setHostPosition(2, 1000);
    setHostPosition(3, 4000);
    m.runState = 4;
    m.servos.data[0].trimValue = 5;
    m.servos.data[0].trimOffset = 7;
    cycle();
    EXPECT_EQ(m.airbrakeValue, 4000);  // an aeroplane's airbrake follows its control
    EXPECT_EQ(m.throttleLimitValue, -4000);
    EXPECT_EQ(thr.output, 1000);
    EXPECT_EQ(m.servos.data[0].trimValue, 0);  // the servo trims start afresh every pass
    EXPECT_EQ(m.servos.data[0].trimOffset, 0);

    // A helicopter's limiter, without a control, caps the throttle while its value rises.
    m.modelType = MODEL_HELI;
    m.airbrakeValue = 0;
    fm.brakeSwitch.reset();
    fm.thrLim.rangeP = 100;
    fm.thrLim.rangeN = 0;
    cycle();
    EXPECT_EQ(m.airbrakeValue, 0);
    EXPECT_EQ(thr.output, 0);
    EXPECT_EQ(m.throttleLimitValue, 4000);
    cycle();
    EXPECT_EQ(thr.output, 1000);
}

// A servo's trims are those its function gave in the last pass: none where the pass gives none.
TEST_F(CycleTest, ServoTrimsLeftFromAnEarlierPassAreCleared)
{
    struct Case {
        const char* name;
        void (*set)(Model&);
    };
    const Case cases[] = {
        {"a throttle lock holds the servo", [](Model& m) { m.modelFlags |= MODEL_THROTTLE_LOCK; }},
        {"the model is not running", [](Model& m) { m.runState = 0; }},
        {"a student computes no outputs", [](Model&) { config.trainerMode = TRAINER_STUDENT; }},
    };
    addFunction(FUNC_THROTTLE, 2);
    m.servos.data[0].servoCode = SERVO_THR_FIRST;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.runState = 4;
        m.modelFlags &= ~MODEL_THROTTLE_LOCK;
        config.trainerMode = TRAINER_OFF;
        c.set(m);
        m.servos.data[0].trimValue = 5;
        m.servos.data[0].trimOffset = 7;
        cycle();
        EXPECT_EQ(m.servos.data[0].trimValue, 0);
        EXPECT_EQ(m.servos.data[0].trimOffset, 0);
    }
}

TEST_F(CycleTest, CycleStepsDoNothingOutsideTheModelAccess)
{
    m.logSwitches.data[0].input1 = derivedSource(SOURCE_MAX);
    m.logSwitches.data[0].flags |= LOGIC_ENABLED;
    m.sequence[0].sw = derivedSource(SOURCE_MAX);
    m.sequence[0].insertPoint(10, 100);
    m.telemControls.data[0].flags = TELCTRL_ENABLED;
    m.telemControls.data[0].defaultValue = 50;
    m.updateSwitches(20);
    m.updateSequencer(20);
    EXPECT_EQ(m.logSwitches.data[0].output, 0);
    EXPECT_EQ(m.sequence[0].time, 0);
    EXPECT_EQ(m.telemControls.data[0].output, 0);
    Model::startEditing();
    m.updateSwitches(20);
    m.updateSequencer(20);
    m.finishEditing(false);
    EXPECT_EQ(m.logSwitches.data[0].output, 4000);
    EXPECT_EQ(m.sequence[0].time, 20);
    EXPECT_EQ(m.telemControls.data[0].output, 2000);
}

}  // namespace test_cycle
