// The default function sets over models built here: which functions each type and option mix
// gets, in which order (the trainer channels follow it), their labels and controls, what
// assignDefault leaves alone, what the "Auto" reset gives back or removes, and the trims it
// resets.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../model/modeltest.h"
#include "forms/formfunctionassignment.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "tempuserdir.h"

namespace test_functiondefaults {

namespace {

// One expected function: code, label, the code whose default control it has (0 none), read as a
// switch, threshold, trainer channel (the order it was added in).
struct Expected {
    int16_t code;
    const char* label;
    int16_t controlOf;
    bool asSwitch;
    int16_t threshold;
    int8_t trainerChannel;
};

// The control index the configuration gives `code` (0xFF for none).
uint8_t defaultIndex(int16_t code)
{
    // Code 0 stands for "no default control" in the tables and is not looked up. A negative answer
    // of the configuration means the same, so both end as NO_CONTROL_INDEX.
    const int i = code > 0 ? config.getStickIndex(code) : -1;
    return i < 0 ? NO_CONTROL_INDEX : uint8_t(i);
}

// Compares position by position, so the order of the list is checked as well; the order of adding
// shows separately in the trainer channels.
void expectFunctions(Model& m, const std::vector<Expected>& expected)
{
    // Leaves this helper when the lengths differ, before the loop could read past the shorter
    // list. The calling test itself goes on.
    ASSERT_EQ(m.functions.count, expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        const Expected& e = expected[i];
        const ModelFunction& f = m.functions.data[i];
        SCOPED_TRACE("function " + std::to_string(e.code));
        EXPECT_EQ(f.code, e.code);
        EXPECT_EQ(text(f.label), e.label);
        // The expected index is asked from the configuration at this moment, so the tables hold
        // function codes and stay right if the sticks are laid out differently.
        const uint8_t index = defaultIndex(e.controlOf);
        EXPECT_EQ(f.control.controlIndex, index);
        // A control stores the id of its item beside the index, and the two must belong together.
        // Without a control the id is 0, and the item list must not be read at NO_CONTROL_INDEX.
        EXPECT_EQ(f.control.id, index == NO_CONTROL_INDEX ? 0 : config.control.items[index].id);
        // The two flags go together: a function read as a switch has neither the proportional
        // reading nor permission for it.
        EXPECT_EQ((f.control.flags & SWITCH_PROPORTIONAL) != 0, !e.asSwitch);
        EXPECT_EQ((f.control.flags & SWITCH_PROP_ALLOWED) != 0, !e.asSwitch);
        // Full range is expected of switches and proportional controls alike.
        EXPECT_NE(f.control.flags & SWITCH_FULL_RANGE, 0);
        EXPECT_EQ(f.control.threshold, e.threshold);
        EXPECT_EQ(f.trainerChannel, e.trainerChannel);
        EXPECT_EQ(f.trimMax, 50);
    }
}

// The caller owns the returned model; the tests put it in a unique_ptr. Without gyro flags, a test
// gets gyro functions only for the flags it sets itself.
Model* aero(int wing, int tail, int motors)
{
    Model* m = new Model(24);
    m->modelType = MODEL_AERO;
    m->wingType = wing;
    m->tailType = tail;
    m->motorCount = int8_t(motors);
    m->gyroFlags = 0;
    return m;
}

void addFunction(Model& m, int16_t code, const char* label)
{
    ModelFunction f;
    f.code = code;
    f.label.assign(label);
    // addFunction returns 0 on success. A failure ends this helper only, so callers that depend on
    // the result check the count again.
    ASSERT_EQ(m.addFunction(f), 0);
}

}  // namespace

TEST(FunctionDefaults, EachTypeGetsItsSetInOrderWithLabelsAndControls)
{
    struct Case {
        const char* name;
        std::function<void(Model&)> setUp;
        std::vector<Expected> functions;  // in list order
    };
    // The lists are sorted by code, while the last number shows when a function was added. In the
    // copter case the throttle stands fourth in the list but was added first and has channel 1.
    const Case cases[] = {
        {"plain aero",
         [](Model& m) {
             m.modelType = MODEL_AERO;
             m.gyroFlags = 0;
         },
         {{1, "Ailerons", 1, false, 0, 1},
          {2, "Elevator", 2, false, 0, 2},
          {3, "Rudder", 3, false, 0, 3},
          {4, "Throttle", 4, false, 0, 4}}},
        // Flaps are added before the airbrake, so they take the earlier trainer channel.
        {"aero with every option",
         [](Model& m) {
             m.modelType = MODEL_AERO;
             m.wingType = 4;
             // Tail type 5 does without elevator and rudder: codes 2 and 3 are missing below, and
             // the throttle moves up to channel 2.
             m.tailType = 5;
             m.airbrakeServos = 2;
             // The gear is the one function in these tables read as a switch, with its threshold
             // at 4000.
             m.gearServos = 1;
             // Each flag brings one function: 12, 33 and 34. Only the first has a default control;
             // the two numbered ones start without.
             m.gyroFlags = GYRO_GYRO1 | GYRO_GYRO2 | GYRO_GYRO3;
         },
         {{1, "Ailerons", 1, false, 0, 1},
          {4, "Throttle", 4, false, 0, 2},
          {5, "Airbrake", 5, false, 0, 4},
          {6, "Flaps", 6, false, 0, 3},
          {7, "Gear", 7, true, 4000, 5},
          {12, "Gyro sens.", 12, false, 4000, 6},
          {33, "Gyro sens2", 0, false, 4000, 7},
          {34, "Gyro sens3", 0, false, 4000, 8}}},
        // Pitch, roll, elevator and yaw take the aeroplane sticks; gyro 1 needs no option.
        {"heli with governor",
         [](Model& m) {
             m.modelType = MODEL_HELI;
             // The governor is added after gyro 2, so it has channel 8 and gyro 2 has channel 7,
             // although code 13 stands before 33 in the list. Throttle and pitch share the control
             // of code 4.
             m.gyroFlags = GYRO_GOVERNOR | GYRO_GYRO2;
         },
         {{4, "Throttle", 4, false, 0, 1},
          {8, "Roll", 1, false, 0, 3},
          {9, "Elevator", 2, false, 0, 4},
          {10, "Pitch", 4, false, 0, 2},
          {11, "Yaw", 3, false, 0, 5},
          {12, "Gyro sens.", 12, false, 4000, 6},
          {13, "Governor", 13, false, 4000, 8},
          {33, "Gyro sens2", 0, false, 4000, 7}}},
        {"copter with gear and a three-axis gimbal",
         [](Model& m) {
             // A copter uses codes 1 to 4 like an aeroplane but labels them differently: code 1 is
             // "Roll" here and "Ailerons" there.
             m.modelType = MODEL_COPTER;
             m.gearServos = 1;
             // The value 2 gives all three gimbal axes, codes 38 to 40, none of which has a
             // default control.
             m.gimbal = 2;
             m.gyroFlags = GYRO_GYRO1;
         },
         {{1, "Roll", 1, false, 0, 2},
          {2, "Pitch", 2, false, 0, 3},
          {3, "Yaw", 3, false, 0, 4},
          {4, "Throttle", 4, false, 0, 1},
          {7, "Gear", 7, true, 4000, 5},
          {12, "Gyro sens.", 12, false, 4000, 6},
          {37, "Mode", 0, false, 0, 7},
          {38, "Gimbal R", 0, false, 0, 8},
          {39, "Gimbal P", 0, false, 0, 9},
          {40, "Gimbal Y", 0, false, 0, 10}}},
        {"general with a motor",
         [](Model& m) { m.modelType = MODEL_GENERAL; },
         {{4, "Engine", 4, false, 0, 1}}},
        {"general without motors",
         [](Model& m) {
             m.modelType = MODEL_GENERAL;
             // Has to be set, because a new model already counts a motor: the case above gets its
             // "Engine" without touching the count.
             m.motorCount = 0;
         },
         {}},
        {"unknown type as general", [](Model& m) { m.modelType = 9; }, {{4, "Engine", 4, false, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new model, so the list holds nothing but what assignDefault
        // adds.
        Model m(24);
        c.setUp(m);
        FormFunctionAssignment::assignDefault(&m);
        expectFunctions(m, c.functions);
    }
}

TEST(FunctionDefaults, TheSticksFollowTheStickMode)
{
    // Aileron, elevator, rudder, throttle: P1..P4 are indexes 0..3.
    const int8_t sticks[4][4] = {{0, 2, 3, 1}, {0, 1, 3, 2}, {3, 2, 0, 1}, {3, 1, 0, 2}};
    for (int mode = 0; mode < 4; mode++) {
        SCOPED_TRACE("stick mode " + std::to_string(mode));
        // The mode must be set before assignDefault runs, because the stick is looked up while the
        // functions are added. In mode 0 the throttle, code 4, reads sticks[0][3] and gets index
        // 1, which is P2; in mode 1 it gets index 2.
        config.transmitterMode = int8_t(mode);
        std::unique_ptr<Model> m(aero(0, 0, 1));
        FormFunctionAssignment::assignDefault(m.get());
        // Codes 1 to 4 run without a gap from aileron to throttle, so code - 1 is the column of
        // the table.
        for (int16_t code = FUNC_AILERON; code <= FUNC_THROTTLE; code++)
            EXPECT_EQ(m->getFunctionById(code)->control.controlIndex, sticks[mode][code - 1]) << code;
    }
}

TEST(FunctionDefaults, UsersFunctionsSurviveAndASecondRunChangesNothing)
{
    // Saving writes into this temporary user folder, from which the files are read back below.
    TempUserDir dir;
    std::unique_ptr<Model> m(aero(0, 0, 1));
    // Gives the model a function that depends on an option, to be removed by the second run.
    m->gyroFlags = GYRO_GYRO2;
    m->name.assign("Same");
    m->runState = 1;  // a model in use: only such a model is saved
    FormFunctionAssignment::assignDefault(m.get());
    ModelFunction* ail = m->getFunctionById(FUNC_AILERON);
    ail->label.assign("Querruder");
    // Control 7, the threshold 1000 and the trim limit 20 all differ from the defaults (the
    // aileron stick, 0 and 50), so a run that set them again would show.
    ail->control.setSwitchFunc(7, config.control.items[7].id, 1000);
    ail->trimMax = 20;
    // The option goes: its function is removed; the others stay as they are.
    m->gyroFlags = 0;
    FormFunctionAssignment::assignDefault(m.get());
    EXPECT_EQ(m->getFunctionById(FUNC_GYRO2), nullptr);
    // Fetched again because functions were removed in between, and that can move entries or leave
    // an old pointer on another function.
    ail = m->getFunctionById(FUNC_AILERON);
    EXPECT_EQ(text(ail->label), "Querruder");
    EXPECT_EQ(ail->control.controlIndex, 7);
    EXPECT_EQ(ail->control.threshold, 1000);
    EXPECT_EQ(ail->trimMax, 20);

    // The first file is the reference. Comparing whole files after another run covers whatever the
    // model saves, not only the fields checked above.
    ASSERT_EQ(m->save(true), 0);
    const std::string file = std::string("Model/") + m->filename;
    const std::string first = dir.readFile(file);
    FormFunctionAssignment::assignDefault(m.get());
    ASSERT_EQ(m->save(true), 0);
    // Without this, two empty texts would compare equal and the last check would prove nothing.
    EXPECT_FALSE(first.empty());
    // The second save must reuse the file name; otherwise the comparison below would read the old
    // file again.
    EXPECT_EQ(std::string("Model/") + m->filename, file);
    EXPECT_EQ(dir.readFile(file), first);
}

TEST(FunctionDefaults, AFullListSkipsTheRestSilently)
{
    std::unique_ptr<Model> m(aero(2, 0, 1));
    m->gearServos = 1;
    // Ailerons first, then 23 others: only the elevator has no room... nor anything after it.
    addFunction(*m, FUNC_AILERON, "A");
    // The filling needs codes that an aeroplane's defaults neither ask for nor remove. Otherwise
    // the run would change the count or find room for the elevator.
    for (int16_t code = FUNC_USER_FIRST; code <= FUNC_USER_LAST; code++)
        addFunction(*m, code, "U");
    for (int16_t code : {FUNC_MODE, FUNC_GIMBAL_ROLL, FUNC_GIMBAL_PITCH, FUNC_GIMBAL_YAW, FUNC_TRIM,
                         FUNC_TRIM_ZERO, FUNC_SNAP_ROLL})
        addFunction(*m, code, "X");
    // The rest of the test makes sense only with a full list, so it stops here if one of the
    // additions failed.
    ASSERT_EQ(m->functions.count, MAX_FUNCTIONS);
    FormFunctionAssignment::assignDefault(m.get());
    EXPECT_EQ(m->functions.count, MAX_FUNCTIONS);
    // The ailerons are already there, so the elevator is the first function to find no room. The
    // gear, wanted because of gearServos, comes later and fails as well.
    EXPECT_FALSE(m->hasFunction(FUNC_ELEVATOR));
    EXPECT_FALSE(m->hasFunction(FUNC_GEAR));
    EXPECT_TRUE(m->checkIntegrity());
    // Once a row is free, the next run fills it with the first missing function.
    m->deleteFunction(FUNC_SNAP_ROLL);
    FormFunctionAssignment::assignDefault(m.get());
    EXPECT_TRUE(m->hasFunction(FUNC_ELEVATOR));
    // One row was free: the elevator took it, and the rudder, next in order, is left out again.
    EXPECT_FALSE(m->hasFunction(FUNC_RUDDER));
}

TEST(FunctionDefaults, TheNumberedGyroLabelIsNineCharactersOfTheActiveLanguage)
{
    TempUserDir dir;
    struct Case {
        const char* code;
        const char* gyroText;
        const char* label2;
    };
    // Nine characters and then the digit: "Gyro sens." loses its point and becomes "Gyro sens2",
    // and "Gyro" gets five blanks first. The built-in language must come first, because the loop
    // does not go back to it once a file is loaded.
    const Case cases[] = {
        {"en", nullptr, "Gyro sens2"},
        {"xs", "Gyro", "Gyro     2"},                           // filled with blanks
        {"xm", "Kreiselempfänger", "Kreiselem2"},               // cut after nine characters
        {"xu", "ジャイロ感度の設定値", "ジャイロ感度の設定2"},  // at a character boundary
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.gyroText) {
            // Ids in the language file are one higher than the table's index: the text with id 301
            // is the one read below as Locale::get(300).
            dir.writeFile(std::string("Lang/") + c.code + "/lang.jsn",
                          std::string("[{\"id\":301,\"text\":\"") + c.gyroText + "\"}]");
            // Loading makes the language the active one, and assignDefault takes its labels from
            // there. If it fails, the label checks would compare against the wrong language.
            ASSERT_EQ(locale.setLocaleFromFile(c.code), 0);
        }
        Model m(24);
        m.modelType = MODEL_HELI;
        m.gyroFlags = GYRO_GYRO2;
        FormFunctionAssignment::assignDefault(&m);
        EXPECT_EQ(text(m.getFunctionById(FUNC_GYRO2)->label), c.label2);
        // The message table's own text is left as it was.
        EXPECT_EQ(text(*Locale::get(300)), c.gyroText ? c.gyroText : "Gyro sens.");
    }
}

TEST(FunctionDefaults, AutoGivesTheControlsBackAndRemovesWhatTheOptionsNoLongerAllow)
{
    struct Case {
        const char* name;
        std::function<void(Model&)> setUp;   // before the first assignDefault
        // Changes the options of a model that already has its functions. That leaves functions
        // without a reason to exist, which the reset has to find.
        std::function<void(Model&)> change;  // then, before reAssignDefault
        std::vector<int16_t> kept;           // codes after the reset
    };
    const Case cases[] = {
        {"aero loses its tail, motor, flaps and airbrake",
         [](Model& m) {
             m.modelType = MODEL_AERO;
             m.wingType = 2;
             m.airbrakeServos = 1;
             m.gyroFlags = GYRO_GYRO1;
         },
         [](Model& m) {
             // Each option takes away its own functions: the tail elevator and rudder, the motor
             // count the throttle, the wing type the flaps, the last two the airbrake and the
             // gyro. The ailerons alone remain.
             m.tailType = 5;
             m.motorCount = 0;
             m.wingType = 1;
             m.airbrakeServos = 0;
             m.gyroFlags = 0;
         },
         {1}},
        {"heli loses a gear function but keeps gyro 1",
         [](Model& m) {
             m.modelType = MODEL_HELI;
             m.gyroFlags = GYRO_GOVERNOR;
         },
         [](Model& m) {
             // The gear function is put in by hand while the model has no gear servos, so the
             // reset removes it. Clearing the flags removes the governor, code 13; gyro 1, code
             // 12, stays because a helicopter has it without an option.
             addFunction(m, FUNC_GEAR, "G");
             m.gyroFlags = 0;
         },
         {4, 8, 9, 10, 11, 12}},
        {"copter keeps its gimbal functions whatever the option says",
         [](Model& m) {
             m.modelType = MODEL_COPTER;
             // With 2 the first run adds all three axes. They are still expected after the option
             // goes back to 0, unlike the optional functions of the cases above.
             m.gimbal = 2;
         },
         [](Model& m) { m.gimbal = 0; },
         {1, 2, 3, 4, 37, 38, 39, 40}},
        {"general without motors",
         [](Model& m) { m.modelType = MODEL_GENERAL; },
         [](Model& m) { m.motorCount = 0; },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        c.setUp(m);
        FormFunctionAssignment::assignDefault(&m);
        c.change(m);
        FormFunctionAssignment::reAssignDefault(&m);
        std::vector<int16_t> codes;
        for (unsigned i = 0; i < m.functions.count; i++)
            codes.push_back(m.functions.data[i].code);
        // The codes are compared in list order, so a removal that mixed up the remaining functions
        // would fail too.
        EXPECT_EQ(codes, c.kept);
        EXPECT_TRUE(m.checkIntegrity());
    }
}

TEST(FunctionDefaults, AutoKeepsLabelsButNotControlsAndASwitchStaysASwitch)
{
    std::unique_ptr<Model> m(aero(0, 0, 1));
    m->gearServos = 1;
    m->gyroFlags = GYRO_GYRO2;
    FormFunctionAssignment::assignDefault(m.get());
    ModelFunction* ail = m->getFunctionById(FUNC_AILERON);
    ail->label.assign("Querruder");
    // Control 9 is not the aileron's default, so the reset has something to give back.
    ail->control.setProportionalFunc(9, config.control.items[9].id);
    ail->trimMax = 20;
    ModelFunction* gear = m->getFunctionById(FUNC_GEAR);
    // The switch gets a threshold other than 4000, and the next line takes its full range away.
    // Both must come back although the control itself stays.
    gear->control.setSwitchFunc(12, config.control.items[12].id, -3000);
    gear->control.flags &= uint8_t(~SWITCH_FULL_RANGE);
    // Gyro 2 has no default control, so for it "giving back" means that this one is taken away
    // again.
    m->getFunctionById(FUNC_GYRO2)->control.setProportionalFunc(6, config.control.items[6].id);

    FormFunctionAssignment::reAssignDefault(m.get());
    ail = m->getFunctionById(FUNC_AILERON);
    EXPECT_EQ(text(ail->label), "Querruder");
    // This is the difference from assignDefault, which leaves a control the user chose alone. The
    // label and the trim limit survive both.
    EXPECT_EQ(ail->control.controlIndex, defaultIndex(FUNC_AILERON));
    EXPECT_EQ(ail->trimMax, 20);
    // The gear function cannot take a proportional control: it keeps its switch.
    gear = m->getFunctionById(FUNC_GEAR);
    // Only the choice of control 12 is kept. The threshold and the range are set anew, so -3000
    // becomes 4000.
    EXPECT_EQ(gear->control.controlIndex, 12);
    EXPECT_EQ(gear->control.threshold, 4000);
    EXPECT_NE(gear->control.flags & SWITCH_FULL_RANGE, 0);
    const ModelFunction* gyro2 = m->getFunctionById(FUNC_GYRO2);
    // Without a control the function still has its default threshold.
    EXPECT_EQ(gyro2->control.controlIndex, NO_CONTROL_INDEX);
    EXPECT_EQ(gyro2->control.threshold, 4000);
}

TEST(FunctionDefaults, AutoResetsEveryTrimOfEveryFlightMode)
{
    struct Case {
        const char* name;
        int32_t type;
        bool singleDirection;
        uint8_t throttleMode;
        bool throttleTrim;  // a trim finds the throttle (a helicopter's finds the pitch first)
    };
    const Case cases[] = {
        {"aero", MODEL_AERO, true, TRIM_THRO_LOW, true},
        {"heli", MODEL_HELI, true, TRIM_THRO_LOW, false},
        {"copter", MODEL_COPTER, true, TRIM_THRO_LOW, true},
        {"general, one direction", MODEL_GENERAL, true, TRIM_THRO_LOW, true},
        {"general, both directions", MODEL_GENERAL, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        m.modelType = c.type;
        // The flag is set or cleared explicitly in both directions, so the case does not depend on
        // what a new model starts with.
        m.modelFlags = c.singleDirection ? uint8_t(m.modelFlags | MODEL_MOTOR_SINGLE_DIRECTION)
                                         : uint8_t(m.modelFlags & ~MODEL_MOTOR_SINGLE_DIRECTION);
        FormFunctionAssignment::assignDefault(&m);
        // Copying mode 0 twice gives three modes, so a reset that handled only the first one would
        // fail.
        ASSERT_EQ(m.copyFlightMode(0), 0);
        ASSERT_EQ(m.copyFlightMode(0), 0);
        ASSERT_EQ(m.flightModeCount, 3);
        for (int mode = 0; mode < 3; mode++)
            for (TrimParams& t : m.flightModes[mode].trims) {
                // This and the values below differ from what is expected after the reset: the
                // value 7 must become 0, the step 9 becomes 2 and the limits of 40 become 100.
                t.function = FUNC_FLAP;
                t.value = 7;
                t.stored = 3;
                t.step = 9;
                t.maxPos = t.maxNeg = 40;
                t.modeGroup = 0x3F;
            }
        FormFunctionAssignment::reAssignDefault(&m);
        for (int mode = 0; mode < 3; mode++) {
            for (int t = 0; t < 6; t++) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " trim " + std::to_string(t));
                const TrimParams& trim = m.flightModes[mode].trims[t];
                // The expected function is asked from the model, so the check holds for each type.
                // A trim that finds no function gives a null pointer, which counts as code 0.
                const ModelFunction* fn = m.getFunction(m.getFunctionIndexByTrimIndex(t));
                const int16_t code = fn ? fn->code : 0;
                // Trims 4 and 5 have no function in any of these models; they must be reset to 0
                // and not keep the flaps set above.
                if (t >= 4) {
                    EXPECT_EQ(code, 0);
                }
                EXPECT_EQ(trim.function, code);
                EXPECT_EQ(trim.value, 0);
                EXPECT_EQ(trim.stored, 0);
                EXPECT_EQ(trim.step, 2);
                EXPECT_EQ(trim.maxPos, 100);
                EXPECT_EQ(trim.maxNeg, 100);
                EXPECT_EQ(trim.getGroup(), 0);
                // Only the trim on the throttle gets a mode of its own: TRIM_THRO_LOW for motors
                // with one direction, 0 for those with both. The other trims go back to 0.
                EXPECT_EQ(trim.getMode(), code == FUNC_THROTTLE ? c.throttleMode : 0);
            }
        }
        // Shows whether the throttle's mode was really tested above. For the helicopter it was
        // not: its trim goes to the pitch, so no trim carries the throttle.
        bool throttleTrimmed = false;
        for (const TrimParams& t : m.flightModes[0].trims)
            throttleTrimmed |= t.function == FUNC_THROTTLE;
        EXPECT_EQ(throttleTrimmed, c.throttleTrim);
    }
}

}  // namespace test_functiondefaults
