// The model's record classes: defaults, copies and the function and flight-mode
// record operations that need no assigned switch.

#include <gtest/gtest.h>

#include <cstring>

#include "modeltest.h"

namespace test_model_records {

// Starts from every combination of the two constructor arguments, dirties the slot, then resets
// it. A reset has to free the slot for reuse without losing what the slot itself may accept, so
// part of the flag byte survives while the assignment goes back to its starting values.
TEST(SwitchItem, ConstructorAndResetKeepOnlyTheSlotBits)
{
    struct Case {
        bool proportionalAllowed, voiceExcluded;
        uint8_t flags;
    };
    // Bit 0x10 is set in all four rows; the first argument adds 0x08 and the second adds 0x40, so
    // both together give 0x10 + 0x08 + 0x40 = 0x58.
    const Case cases[] = {{false, false, 0x10}, {true, false, 0x18}, {false, true, 0x50}, {true, true, 0x58}};
    for (const Case& c : cases) {
        SwitchItem s(c.proportionalAllowed, c.voiceExcluded);
        EXPECT_EQ(s.id, 0);
        EXPECT_EQ(s.controlIndex, 0xFF);
        EXPECT_EQ(s.threshold, 4000);
        EXPECT_EQ(s.sourceKind, -1);
        EXPECT_EQ(s.flags, c.flags);
        EXPECT_FALSE(s.isAssigned());
        // A nonzero id is enough to count as assigned even though sourceKind is still -1. The
        // derived case below shows the other route, where sourceKind is 0 or more and the id stays
        // 0.
        s.id = 3;
        s.controlIndex = 2;
        s.threshold = 0;
        // Setting every bit shows which ones reset() clears; starting from the constructor's value
        // would hide a bit that was wrongly kept.
        s.flags = 0xFF;
        EXPECT_TRUE(s.isAssigned());
        s.reset();
        EXPECT_EQ(s.id, 0);
        EXPECT_EQ(s.controlIndex, 0xFF);
        EXPECT_EQ(s.threshold, 4000);
        EXPECT_EQ(s.sourceKind, -1);
        EXPECT_EQ(s.flags, 0x10 | 0x08 | 0x40);  // bits 3 and 6 kept from 0xFF
    }
    SwitchItem derived;
    derived.sourceKind = 0;  // logical switch L1: assigned although its id is 0
    EXPECT_TRUE(derived.isAssigned());
    EXPECT_EQ(derived.getValue(), -4000);  // L1 is disabled: as a switch it is off
}

TEST(ModelRecords, FunctionAndSettingDefaults)
{
    ModelFunction f;
    EXPECT_EQ(f.code, 0);
    EXPECT_EQ(f.label.capacity, 49);
    EXPECT_EQ(f.control.flags, 0x08 | 0x10 | 0x40);
    EXPECT_EQ(f.trimControl.flags, 0x02 | 0x08 | 0x10 | 0x40);
    EXPECT_EQ(f.trimMax, 50);
    EXPECT_EQ(f.flags, FUNCTION_G_TRIM | FUNCTION_G_CURVE | FUNCTION_G_DR);
    EXPECT_EQ(f.trainerValue, 100);
    EXPECT_EQ(f.trainerChannel, 0);
    EXPECT_EQ(f.output, 0);
    EXPECT_EQ(f.previousNegativeTotal, 0);

    // Two function codes are needed because the default flags depend on the code: the throttle
    // record starts without SPEC_FM_DELAY, while the elevator record has it.
    FunctionSpec s(FUNC_ELEVATOR), thr(FUNC_THROTTLE);
    EXPECT_EQ(s.functionId, FUNC_ELEVATOR);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(s.dualRate[i], 100);
        EXPECT_EQ(s.expos[i], 0);
    }
    EXPECT_EQ(s.drSwitch.flags & (SWITCH_PROP_ALLOWED | SWITCH_FULL_RANGE),
              SWITCH_PROP_ALLOWED | SWITCH_FULL_RANGE);
    EXPECT_EQ(s.flags, SPEC_FM_DELAY | SPEC_SYM);
    EXPECT_EQ(thr.flags, SPEC_SYM);

    FunctionMix mix;
    EXPECT_EQ(mix.bits, MIX_DIRECTION | MIX_S_DIFF);
    EXPECT_EQ(mix.sOutput[3], 100);
    EXPECT_EQ(mix.sOutputN[0], 100);
    EXPECT_EQ(mix.sw.flags, 0x08 | 0x10 | 0x40);
    FunctionMixDest dest;
    EXPECT_EQ(dest.flags, MIXDEST_THR_ASYMMETRIC);
}

TEST(ModelRecords, FlightModeDefaults)
{
    FlightMode fm;
    EXPECT_EQ(fm.id, 0);
    EXPECT_EQ(fm.label.capacity, 46);
    EXPECT_STREQ(fm.audio, "");
    EXPECT_EQ(fm.functionSpecs.capacity, 24);
    EXPECT_EQ(fm.mixValues.capacity, 30);
    EXPECT_EQ(fm.displayedItems.capacity, 40);
    for (const TrimParams& t : fm.trims) {
        EXPECT_EQ(t.function, 0);
        EXPECT_EQ(t.step, 2);
        EXPECT_EQ(t.maxPos, 100);
        EXPECT_EQ(t.maxNeg, 100);
        EXPECT_EQ(t.modeGroup, 0);
    }
    // The slots listed below start with SWITCH_PROPORTIONAL already on, not merely allowed. The
    // flight mode's own switch, checked after them, has neither proportional bit.
    uint8_t proportional = SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED | SWITCH_FULL_RANGE;
    // The list holds pointers, so the loop reads the slots inside fm rather than copies of them.
    for (const SwitchItem* s : {&fm.trimControls[0], &fm.trimControls[1], &fm.aDiffSwitch, &fm.brakeSwitch,
                                &fm.brakeAdjustSwitch, &fm.gyroControls[8], &fm.governorControls[2]})
        EXPECT_EQ(s->flags, proportional);
    EXPECT_EQ(fm.sw.flags, SWITCH_FULL_RANGE);
    EXPECT_EQ(fm.aDiffPos[3], 100);
    EXPECT_EQ(fm.aDiffNeg[0], 100);
    for (int16_t v : fm.brakeMix)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(fm.thrLim.expo, 0);
    // Read the three arrays by column: index 0 is aileron 100, elevator -100, rudder 100. The
    // columns cover the four sign pairs of aileron and elevator, and rudder is positive exactly
    // where those two differ in sign.
    const int8_t snapAil[4] = {100, 100, -100, -100}, snapEle[4] = {-100, 100, -100, 100},
                 snapRud[4] = {100, -100, -100, 100};
    // The length is in bytes, so 4 covers the four entries only as long as they are one byte wide.
    EXPECT_EQ(0, std::memcmp(fm.snapRoll.aileron, snapAil, 4));
    EXPECT_EQ(0, std::memcmp(fm.snapRoll.elevator, snapEle, 4));
    EXPECT_EQ(0, std::memcmp(fm.snapRoll.rudder, snapRud, 4));
    for (int8_t v : fm.vtailDeltaAilv)
        EXPECT_EQ(v, 50);

    TrimParams t;
    // The byte packs the group in bits 0-2 and the mode in bits 3-5. 0xC5 is 11 000 101 in binary,
    // so the mode starts at 0 and any disturbance of its neighbours shows up.
    t.modeGroup = 0xC5;  // bits 6-7 kept, group 5
    t.setMode(4);
    EXPECT_EQ(t.getMode(), 4);
    EXPECT_EQ(t.getGroup(), 5);
    // Mode 4 shifted by 3 is 0x20, giving 0xE5. A plain OR states the expected byte only because
    // the mode bits were 0 beforehand.
    EXPECT_EQ(t.modeGroup, 0xC5 | 4 << 3);
}

TEST(ModelRecords, OtherRecordsStartAsSpecified)
{
    ModelServo servo;
    // The fields are dirtied first so that init() has something to undo. It is not a full wipe:
    // the output index and the upper flag bits must come through, while limits, curve and last
    // value return to their defaults.
    servo.outputIndex = 7;
    servo.flags = 0xFF;
    servo.maxPositive = 3;
    servo.curve[12] = 5;
    servo.lastValue = 99;
    servo.init();
    EXPECT_EQ(servo.servoCode, -1);
    EXPECT_EQ(servo.maxPositive, 100);
    EXPECT_EQ(servo.maxNegative, -100);
    EXPECT_EQ(servo.maxPositiveLimit, 125);
    EXPECT_EQ(servo.maxNegativeLimit, -125);
    EXPECT_EQ(servo.curve[12], 0);
    EXPECT_EQ(servo.flags, 0xF8 | SERVO_SWEEP_UP);  // reverse and test cleared, bits 3-7 kept
    EXPECT_EQ(servo.outputIndex, 7);
    EXPECT_EQ(servo.getLastValue(), 0);

    Timer timer;
    EXPECT_EQ(timer.flags, 0x20);
    EXPECT_EQ(timer.lapCount, -1);
    EXPECT_EQ(timer.label.capacity, 46);
    EXPECT_EQ(timer.modeBinding, 0);

    LogicSwitch ls;
    EXPECT_EQ(ls.conditions, 1);
    EXPECT_EQ(ls.input1.flags, SWITCH_PROP_ALLOWED | SWITCH_FULL_RANGE);
    EXPECT_EQ(ls.label.capacity, 31);

    Sequencer seq;
    EXPECT_EQ(seq.sw.flags, SWITCH_VOICE_EXCLUDED | SWITCH_FULL_RANGE);
    EXPECT_EQ(seq.forward.count, 0);

    TelemetryControl tc;
    EXPECT_EQ(tc.sw.flags, SWITCH_FULL_RANGE);
    EXPECT_EQ(tc.label.capacity, 31);

    AlarmSound alarm;
    EXPECT_EQ(alarm.settings, 2 | 1 << 3);
    EXPECT_EQ(alarm.state, 0x04);
    EventSound event;
    EXPECT_EQ(event.switchBefore, 1);
    VoiceTelemetry vt;
    EXPECT_EQ(vt.flags, 1);
    VoiceConfig voice;
    // These values differ from the defaults, so the checks after setDefaults() prove that it
    // writes the fields and does not rely on the constructor having done so.
    voice.timeout = 0;
    voice.trigSwitchBefore = 0;
    voice.repeatCounter = 5;
    voice.setDefaults();
    EXPECT_EQ(voice.timeout, 30);
    // With flags of 0 or 1, a sum of 3 means all three are set, including trigSwitchBefore, which
    // was cleared above.
    EXPECT_EQ(voice.timerSwitchBefore + voice.trigSwitchBefore + voice.repeatSwitchBefore, 3);
    EXPECT_EQ(voice.repeatCounter, 0);
    EXPECT_EQ(voice.builtinMarks, 0);

    AccelerometerSetting accel;
    accel.axes[1].rate = 7;
    accel.angleY = 3.0f;
    accel.setDefaults();
    EXPECT_EQ(accel.axes[1].rate, 100);
    EXPECT_EQ(accel.axes[1].filter, 1);
    EXPECT_EQ(accel.angleY, 0.0f);

    ControlSuplement sup;
    EXPECT_EQ(sup.swOn, 3000);
    EXPECT_EQ(sup.swOff, -3000);
    DeviceControlCommand cmd;
    EXPECT_EQ(cmd.text.capacity, 41);  // 40 bytes and the terminator
    EXPECT_TRUE(cmd.switchWasOn);
    Telemetry telemetry;
    EXPECT_EQ(telemetry.age, 255);
}

// A copy must keep the fixed capacity and the fixed mark, not shrink to the length of its content.
// "Aileron" needs far fewer than 49 bytes, and one function spec far fewer than 24 slots, so a
// copy sized to fit would fail here.
TEST(ModelRecords, CopiesKeepFixedTextCapacities)
{
    ModelFunction f;
    f.label = "Aileron";
    ModelFunction copy(f);
    EXPECT_EQ(copy.label.capacity, 49);
    EXPECT_TRUE(copy.label.flags & STRING_FIXED);
    EXPECT_EQ(text(copy.label), "Aileron");
    Vector<ModelFunction> list(4, true);
    // Appending stores the record in the vector's own storage, a second copying path that has to
    // preserve the label's capacity as well.
    list.append(f);
    EXPECT_EQ(list.data[0].label.capacity, 49);

    FlightMode fm;
    fm.label = "Cruise";
    fm.functionSpecs.append(FunctionSpec(1));
    FlightMode aside(fm);
    EXPECT_EQ(aside.label.capacity, 46);
    EXPECT_EQ(aside.functionSpecs.capacity, 24);
    EXPECT_TRUE(aside.functionSpecs.flags & VECTOR_FIXED);
    EXPECT_EQ(aside.functionSpecs.count, 1);
}

// With the function's own control at 0, the result is the student's share alone: student *
// trainerValue / 100, cut toward zero and limited to ±4000.
TEST(ModelRecords, TrainerInputsByTheTrainerBits)
{
    // The control is unassigned, so its own value is 0.
    struct Case {
        const char* name;
        uint8_t flags;
        int8_t trainerValue;
        int16_t student;
        int16_t expected;
    };
    // Worked rows: -3000 at 50 % is -1500; 4000 at 127 % is 5080, limited to 4000; -10 at 33 % is
    // -3.3, which becomes -3 where rounding down would give -4; 4000 at -128 % is -5120, limited
    // to -4000. The replace bit has no effect unless FUNCTION_TRAINER is set too.
    const Case cases[] = {
        {"off", 0, 100, 3000, 0},
        {"mixing", FUNCTION_TRAINER, 100, 2000, 2000},
        {"mixing, half share", FUNCTION_TRAINER, 50, -3000, -1500},
        {"mixing, clamped", FUNCTION_TRAINER, 127, 4000, 4000},
        {"mixing, toward zero", FUNCTION_TRAINER, 33, -10, -3},
        {"replacing at 50 %", FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES, 100, 2000, 2000},
        {"replacing, clamped", FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES, -128, 4000, -4000},
        {"replace bit alone", FUNCTION_TRAINER_REPLACES, 100, 2000, 0},
    };
    for (const Case& c : cases) {
        ModelFunction f;
        f.flags = static_cast<uint8_t>(FUNCTION_G_TRIM | c.flags);
        f.trainerValue = c.trainerValue;
        EXPECT_EQ(f.updateTrainerInputs(c.student), c.expected) << c.name;
    }
    ModelFunction f;
    EXPECT_EQ(f.updateInputs(), 0);
}

TEST(ModelRecords, TrimValueNeedsASourceId)
{
    ModelFunction f;
    EXPECT_EQ(f.getTrimValue(), 0);
    // Such a source makes the slot count as assigned, yet getTrimValue() still returns 0, so
    // isAssigned() cannot stand in for the id check.
    f.trimControl.sourceKind = 5;  // a logical switch: id 0, so no trim
    EXPECT_EQ(f.getTrimValue(), 0);
}

TEST(ModelRecords, AileronDifferentialWithoutSwitch)
{
    // One model serves all rows, so both airbrake values are written in every pass; otherwise a
    // row would inherit them from the row before. The flight mode is built afresh each time.
    Model model(4);
    struct Case {
        const char* name;
        int8_t diffPos, diffNeg;
        int16_t airbrake, adjust;
        int8_t brakeDiff, brakeAdjust;
        int16_t value, servo;
        bool side;
        int16_t expected;
    };
    // The percentage is the differential plus the brake shares, limited to 125. With airbrake at
    // 4000, 125 + 10 is 135, cut to 125, so 4000 becomes 5000. An adjust value of 2000 is half of
    // 4000, so a brakeAdjust of 20 adds 10 points and 4000 becomes 4400. Servo indexes outside 0-3
    // give 0.
    const Case cases[] = {
        {"defaults, servo 0", 100, 100, 0, 0, 0, 0, 1000, 0, true, 1000},
        {"defaults, servo 3, other side", 100, 100, 0, 0, 0, 0, -2000, 3, true, -2000},
        {"servo 4", 100, 100, 0, 0, 0, 0, 1000, 4, true, 0},
        {"servo -1", 100, 100, 0, 0, 0, 0, 1000, -1, true, 0},
        {"negative 50 % halves the other side", 100, 50, 0, 0, 0, 0, 1000, 1, false, 500},
        {"negative 50 % leaves this side", 100, 50, 0, 0, 0, 0, 1000, 1, true, 1000},
        {"clamped at 125 %", 125, 100, 4000, 0, 10, 0, 4000, 0, true, 5000},
        {"brake differential adds on its side", 100, 100, 4000, 0, 10, 0, 4000, 0, true, 4400},
        {"brake differential not on the other", 100, 100, 4000, 0, 10, 0, 4000, 0, false, 4000},
        {"negative brake differential on the other side", 100, 100, 4000, 0, -10, 0, 4000, 0, false, 4400},
        {"butterfly adjust share", 100, 100, 4000, 2000, 0, 20, 4000, 0, true, 4400},
        {"zero differential gives zero", 0, 0, 0, 0, 0, 0, 3000, 2, true, 0},
    };
    for (const Case& c : cases) {
        FlightMode fm;
        // The mask keeps the out-of-range rows from writing past the four entries: servo 4 lands
        // on index 0 and servo -1 on index 3. The call below still receives the unmasked index.
        fm.aDiffPos[c.servo & 3] = c.diffPos;
        fm.aDiffNeg[c.servo & 3] = c.diffNeg;
        fm.brakeDiff[c.servo & 3] = c.brakeDiff;
        // Only entry 0 is set, which suits the one row with a nonzero adjust share because it uses
        // servo 0. A new row for another servo would need its own entry filled.
        fm.brakeAdjust[0] = c.brakeAdjust;
        model.airbrakeValue = c.airbrake;
        model.airbrakeValue2 = c.adjust;
        EXPECT_EQ(fm.getAileronDiffered(&model, c.value, c.servo, c.side), c.expected) << c.name;
    }
}

}  // namespace test_model_records
