// "Servo Assignment" in the harness: the servo label lists of the model geometries (tables), "Auto"
// and its question, an output above 16 through the picker with the multimode message once, the
// flybarless outputs fixed, a code the list does not offer, and the wizard's results.

#include "formharness.h"
#include "forms/formfunctionassignment.h"
#include "forms/formservoassignment.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_formservoassignment {

using formharness::Harness;
using formharness::tap;

namespace {

// Checks which functions the servo assignment form offers for a model and which codes it writes to
// the outputs. freshModel clears the current model, a test then sets geometry, options and
// functions, and only after that builds the form, because the list is derived from the model. The
// table test reads the list from a form that is not run. The others tap keys in the harness, watch
// the top form from onPause and compare the servo codes after the run. Code 0 is the "..." entry,
// an output without a function.
struct Entry {
    std::string label;
    int16_t code;
    bool operator==(const Entry& o) const { return label == o.label && code == o.code; }
};

// Lets a failed comparison print entries the way the expected tables are written, such as {"Flap",
// 261}.
std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << "{\"" << e.label << "\", " << e.code << "}";
}

// Keeps the list's order, so comparing two vectors checks the order of the entries as well as
// their texts and codes.
std::vector<Entry> entries(const FormServoAssignment& form)
{
    std::vector<Entry> out;
    for (int i = 0; i < form.labelCount(); i++)
        out.push_back({form.labelText(i), form.labelCode(i)});
    return out;
}

// The current model, cleared to the given type with no functions and no options.
Model& freshModel(int32_t type, int motors)
{
    // A reference to the current model, not a copy: what a test changes through the result is what
    // the forms read and write.
    Model& m = config.model;
    m.clearFunctions();
    m.modelType = type;
    m.motorCount = int8_t(motors);
    m.wingType = 0;
    m.tailType = 0;
    m.gearServos = 0;
    m.airbrakeServos = 0;
    m.gyroFlags = 0;
    m.gimbal = 0;
    m.heli = 0;
    m.swashType = 0;
    m.mixModeFlags = 0;
    m.creationFlags = 0;
    // Every output starts without a function. Tests that need to tell "not written" from "written
    // as none" put -1 or an unoffered code here afterwards.
    for (int i = 0; i < m.servos.count; i++)
        m.servos.data[i].servoCode = 0;
    return m;
}

// The code need not be a user function: given a built-in one such as FUNC_AILERON, the label
// replaces the standard text in the list.
void addUser(Model& m, int16_t code, const char* label)
{
    ModelFunction f;
    f.code = code;
    f.label.assign(label);
    m.addFunction(f);
}

// The count is not checked against servos.count, so the caller has to stay within it.
std::vector<int16_t> servoCodes(const Model& m, int count)
{
    std::vector<int16_t> out;
    for (int i = 0; i < count; i++)
        out.push_back(m.servos.data[i].servoCode);
    return out;
}

// The cast gives null when another form, or none, is on top, so this can be asked at any pause.
bool topIsQuestion(LocaleMessages question)
{
    auto* dialog = dynamic_cast<FormYesNo*>(Harness::top());
    return dialog && dialog->question == Locale::get(question);
}

}  // namespace

TEST(ServoAssignment, TheLabelListFollowsTheModelsGeometry)
{
    struct Case {
        const char* name;
        std::function<void(Model&)> setUp;  // on a fresh aero model with one motor
        bool defaultSet;                    // the default functions first (their labels count)
        std::vector<Entry> expected;
    };
    // A label gets a number when its function occurs more than once or its label set numbers it
    // anyway: with one flap the entry is "Flap", with two "Flaps 1" and "Flaps 2". The codes do
    // not run in list order; the flaps, 261 and 262, stand between the inner and outer pairs of
    // ailerons.
    const Case cases[] = {
        {"2 flaps, 4 ailerons with the default labels",
         [](Model& m) { m.wingType = 4; },
         true,
         {{"...", 0},
          {"Throttle 1", 271},
          {"Ailerons 1", 257},
          {"Ailerons 2", 258},
          {"Flaps 1", 261},
          {"Flaps 2", 262},
          {"Ailerons 3", 259},
          {"Ailerons 4", 260},
          {"Elevator", 267},
          {"Rudder", 265}}},
        {"one flap between two ailerons, two motors, message texts",
         [](Model& m) {
             m.wingType = 2;
             m.tailType = 3;
             m.motorCount = 2;
         },
         false,
         {{"...", 0},
          {"Engine 1", 271},
          {"Engine 2", 272},
          {"Aileron 1", 257},
          {"Flap", 261},
          {"Aileron 2", 258},
          {"Elevator 1", 267},
          {"Rudder 1", 265},
          {"Rudder 2", 266},
          {"Elevator 2", 268}}},
        {"delta with one aileron gets two",
         [](Model& m) {
             m.tailType = 4;
             m.motorCount = 0;
         },
         false,
         {{"...", 0}, {"Aileron 1", 257}, {"Aileron 2", 258}, {"Rudder", 265}}},
        {"V-tail",
         [](Model& m) {
             // Both halves of the tail are elevator entries, 267 and 268, and no rudder is
             // offered.
             m.tailType = 1;
             m.motorCount = 0;
         },
         false,
         {{"...", 0}, {"Aileron", 257}, {"Elevator 1", 267}, {"Elevator 2", 268}}},
        {"no tail, long label numbered without a blank, gyros",
         [](Model& m) {
             m.wingType = 1;
             m.tailType = 5;
             m.motorCount = 0;
             m.gyroFlags = GYRO_GYRO1 | GYRO_GYRO2 | GYRO_GYRO3;
             // One function entry names both ailerons: the label becomes the stem for 257 and 258,
             // with the digit put directly behind it. The third gyro has a label of its own and
             // takes no number.
             addUser(m, FUNC_AILERON, "Querruder-L");
             addUser(m, FUNC_GYRO3, "Kreisel");
         },
         false,
         {{"...", 0},
          {"Querruder-L1", 257},
          {"Querruder-L2", 258},
          {"Gyro sens.", 287},
          {"Gyro sens.2", 305},
          {"Kreisel", 306}}},
        {"heli, three-servo swash, no gyro options",
         [](Model& m) {
             m.modelType = MODEL_HELI;
             m.motorCount = 0;
         },
         false,
         {{"...", 0},
          {"Swash (1F)", 281},
          {"Swash (2L)", 282},
          {"Swash (3R)", 283},
          {"Yaw", 285},
          {"Gyro sens.", 287}}},
        {"heli, four-servo swash, motor, governor",
         [](Model& m) {
             // The motor count of 1 from freshModel is left alone, which is why the throttle entry
             // leads this list.
             m.modelType = MODEL_HELI;
             m.swashType = 1;
             m.gyroFlags = GYRO_GOVERNOR;
         },
         false,
         {{"...", 0},
          {"Throttle", 271},
          {"Swash (1F)", 281},
          {"Swash (2L)", 282},
          {"Swash (3B)", 283},
          {"Swash (4R)", 284},
          {"Yaw", 285},
          {"Gyro sens.", 287},
          {"Governor", 286}}},
        {"heli, swash mixed by the flybarless unit",
         [](Model& m) {
             // The swash codes 281 to 283 stay the same as with the three-servo swash; only their
             // texts change, to the axes the unit expects.
             m.modelType = MODEL_HELI;
             m.heli = 1;
         },
         false,
         {{"...", 0},
          {"Throttle", 271},
          {"Roll", 281},
          {"Elevator", 282},
          {"Collective", 283},
          {"Yaw", 285},
          {"Gyro sens.", 287}}},
        {"heli, mechanical mixing with the default labels",
         [](Model& m) {
             m.modelType = MODEL_HELI;
             m.swashType = 2;
             m.motorCount = 0;
         },
         true,
         {{"...", 0}, {"Roll", 281}, {"Elevator", 282}, {"Pitch", 283}, {"Yaw", 285}, {"Gyro sens.", 287}}},
        {"copter, two-axis gimbal",
         [](Model& m) {
             // A copter reuses the aero codes: 257, 267 and 265 are aileron, elevator and rudder
             // there, and roll, pitch and yaw here.
             m.modelType = MODEL_COPTER;
             m.gimbal = 1;
         },
         false,
         {{"...", 0},
          {"Throttle", 271},
          {"Roll", 257},
          {"Pitch", 267},
          {"Yaw", 265},
          {"Mode", 310},
          {"Gimbal R", 307},
          {"Gimbal P", 308}}},
        {"copter, three-axis gimbal",
         [](Model& m) {
             m.modelType = MODEL_COPTER;
             m.motorCount = 0;
             m.gimbal = 2;
         },
         false,
         {{"...", 0},
          {"Roll", 257},
          {"Pitch", 267},
          {"Yaw", 265},
          {"Mode", 310},
          {"Gimbal R", 307},
          {"Gimbal P", 308},
          {"Gimbal Y", 309}}},
        {"general: motor, gear, airbrake and user functions only",
         [](Model& m) {
             m.modelType = MODEL_GENERAL;
             // Wing and gyro options are set on purpose: a general model must not list anything
             // for them.
             m.wingType = 4;
             m.gyroFlags = GYRO_GYRO1;
             m.gearServos = 2;
             m.airbrakeServos = 1;
             // Added in the reverse order of their codes, 290 before 288, to show that the list
             // sorts user functions by code.
             addUser(m, FUNC_USER_FIRST + 2, "Light");
             addUser(m, FUNC_USER_FIRST, "Smoke");
         },
         true,
         {{"...", 0},
          {"Engine 1", 271},
          {"Gear 1", 275},
          {"Gear 2", 276},
          {"Airbrake 1", 279},
          {"Smoke", 288},
          {"Light", 290}}},
    };
    // One harness serves all cases; freshModel at the start of each case removes what the previous
    // one set.
    Harness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model& m = freshModel(MODEL_AERO, 1);
        c.setUp(m);
        // The geometry comes first, then the default functions. Functions a case added itself
        // survive this call, as "Smoke" and "Light" do in the general model.
        if (c.defaultSet)
            FormFunctionAssignment::assignDefault(nullptr);
        FormServoAssignment form(nullptr);
        EXPECT_EQ(entries(form), c.expected);
    }
}

TEST(ServoAssignment, AutoAsksThenFillsTheOutputsInListOrder)
{
    Harness h;
    Model& m = freshModel(MODEL_AERO, 1);
    m.wingType = 4;
    FormFunctionAssignment::assignDefault(nullptr);
    bool asked = false;
    bool autoKeyShown = false;
    h.onPause = [&]() {
        // The question is up during only some of the pauses, so the result is accumulated. The
        // key's picture is compared only until it has matched once.
        asked |= topIsQuestion(MSG_ASSIGN_AUTOMATICALLY);
        if (!autoKeyShown && dynamic_cast<FormServoAssignment*>(Harness::top()))
            autoKeyShown = Harness::softKeyTextMismatch(h.frame(), 2, "Auto", true) == 0;
    };
    // F3 opens the question, the first F5 answers Yes and the second stores the rows. The run
    // length is the end of the taps in ticks plus 50 spare ones.
    const uint32_t end = tap(h, 600, {KEY_3, KEY_5, KEY_5});
    EXPECT_EQ(h.run(new FormServoAssignment(nullptr), int(end / Harness::TICK_MS) + 50), 0);
    EXPECT_EQ(FormManager::instance()->returnValue, 0);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(autoKeyShown);
    // The nine functions in list order, without "...", go to outputs 1 to 9, and the outputs
    // behind them are set to 0. Nine is below 17, so the 24-channel flag stays off.
    const std::vector<int16_t> expected{271, 257, 258, 261, 262, 259, 260, 267, 265, 0, 0, 0};
    EXPECT_EQ(servoCodes(m, 12), expected);
    EXPECT_EQ(m.mixModeFlags & MIXMODE_24CH, 0);
}

TEST(ServoAssignment, AnOutputAbove16SwitchesTheMultimodeOnOnce)
{
    Harness h;
    Model& m = freshModel(MODEL_GENERAL, 2);
    FormFunctionAssignment::assignDefault(nullptr);
    // The transmitter's setting lives outside the model, so freshModel does not clear it; it has
    // to be off for the message to be due.
    config.set24ChanDisabled();
    int messages = 0;
    uint32_t shownSerial = 0;
    h.onPause = [&]() {
        // The same message stays on top for many pauses. Comparing the serial counts each dialog
        // once, and a second dialog with the same text would still be counted.
        if (topIsQuestion(MSG_INFO) && Harness::topSerial() != shownSerial) {
            shownSerial = Harness::topSerial();
            messages++;
            // The static_cast relies on topIsQuestion having just found a FormYesNo on top.
            EXPECT_EQ(static_cast<FormYesNo*>(Harness::top())->line2, Locale::get(MSG_MULTIMODE_24CH_ACTIVE));
            h.saveFrame("servoassignment_multimode");
        }
    };
    // Sixteen Ups move from the first row to the seventeenth, which is output 17.
    std::vector<uint32_t> keys(16, KEY_UP);
    // Output 17: the picker, one entry on ("Engine 1"), taken; the message answered with Ok.
    for (uint32_t k : {KEY_ENTER, KEY_UP, KEY_5, KEY_5})
        keys.push_back(k);
    // Output 18 the same way: no second message.
    for (uint32_t k : {KEY_UP, KEY_ENTER, KEY_UP, KEY_UP, KEY_5, KEY_5})
        keys.push_back(k);
    // The last F5 stores the form. If a second message came up for output 18, that key would
    // answer the message instead and the codes checked below would not be written.
    const uint32_t end = tap(h, 600, keys, 320);
    h.run(new FormServoAssignment(nullptr), int(end / Harness::TICK_MS) + 50);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(m.servos.data[16].servoCode, 271);
    EXPECT_EQ(m.servos.data[17].servoCode, 272);
    EXPECT_NE(m.mixModeFlags & MIXMODE_24CH, 0);
    EXPECT_TRUE((ConfigFlags2 & CONFIG2_24CH) != 0);
}

TEST(ServoAssignment, TheFlybarlessOutputsAreFixedAndStoredWhateverShows)
{
    Harness h;
    Model& m = freshModel(MODEL_HELI, 0);
    m.heli = 1;
    // No entry of the list has code 300, so any 300 left in these outputs afterwards would mean
    // that the row was not written.
    for (int i = 0; i < 6; i++)
        m.servos.data[i].servoCode = 300;
    m.servos.data[7].servoCode = 300;  // a user function the model does not have
    h.onPause = [&]() {
        auto* form = dynamic_cast<FormServoAssignment*>(Harness::top());
        if (!form)
            return;
        for (int i = 0; i < 6; i++) {
            // A single choice and no picker leave Enter nothing to open on these six rows.
            EXPECT_EQ(form->rowChoice(i)->count, 1);
            EXPECT_EQ(form->rowChoice(i)->picker, 0);
        }
        // Without a motor the first output shows "...".
        EXPECT_STREQ(form->rowChoice(0)->optionText(0), "...");
        EXPECT_STREQ(form->rowChoice(1)->optionText(0), "Roll");
        // Output 8 holds a code the list does not offer, so its row falls back to "..." and F5
        // stores 0 in place of 300.
        EXPECT_EQ(form->rowChoice(7)->index, 0);
    };
    // Enter on output 1 changes nothing; F5 writes every row.
    const uint32_t end = tap(h, 600, {KEY_ENTER, KEY_5});
    h.run(new FormServoAssignment(nullptr), int(end / Harness::TICK_MS) + 50);
    // Output 1 gets the throttle code 271 although its row shows "...": the first six codes are
    // fixed and do not come from what the row displays. Outputs 7 and 8 are ordinary rows and end
    // at 0.
    const std::vector<int16_t> expected{271, 281, 282, 283, 285, 287, 0, 0};
    EXPECT_EQ(servoCodes(m, 8), expected);
}

TEST(ServoAssignment, WizardResultsAndTheAssignmentShownAtOnce)
{
    struct Case {
        uint32_t key;
        long result;
        bool written;
    };
    const Case cases[] = {{KEY_ESC, 0, false}, {KEY_1, 1, false}, {KEY_5, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Harness h;
        Model& m = freshModel(MODEL_AERO, 1);
        FormFunctionAssignment::assignDefault(nullptr);
        m.creationFlags = CREATION_WIZARD_NEW;
        // With -1 in every output a row that was written, even with 0, can be told from one left
        // alone.
        for (int i = 0; i < m.servos.count; i++)
            m.servos.data[i].servoCode = -1;
        int shownFirst = -1;
        h.onPause = [&]() {
            auto* form = dynamic_cast<FormServoAssignment*>(Harness::top());
            // Only the first pause that finds the form counts, so this is the state on opening,
            // before the key arrives at about 600 ms.
            if (form && shownFirst < 0)
                shownFirst = form->rowChoice(0)->index;
        };
        const uint32_t end = tap(h, 600, {c.key});
        h.run(new FormServoAssignment(nullptr), int(end / Harness::TICK_MS) + 50);
        EXPECT_EQ(FormManager::instance()->returnValue, c.result);
        // Row 1 already shows entry 1, the throttle, without Auto having been pressed.
        EXPECT_EQ(shownFirst, 1);
        // Only F5 writes. This model has four functions (throttle, aileron, elevator, rudder), so
        // output 1 gets 271 and output 5 is the first to get 0; after Esc or F1 both keep -1.
        EXPECT_EQ(m.servos.data[0].servoCode, c.written ? 271 : -1);
        EXPECT_EQ(m.servos.data[4].servoCode, c.written ? 0 : -1);
    }
}

TEST(ServoAssignment, ALongListInTheWizardAnnouncesTheMultimodeOnOpening)
{
    Harness h;
    // 4 motors, 4 gear servos, 2 airbrakes and 8 user functions make 18 entries, two more than 16
    // outputs can take.
    Model& m = freshModel(MODEL_GENERAL, 4);
    m.gearServos = 4;
    m.airbrakeServos = 2;
    for (int16_t code = FUNC_USER_FIRST; code < FUNC_USER_FIRST + 8; code++)
        addUser(m, code, "U");
    m.creationFlags = CREATION_WIZARD_NEW;
    for (int i = 0; i < m.servos.count; i++)
        m.servos.data[i].servoCode = -1;
    config.set24ChanDisabled();
    int messages = 0;
    uint32_t shownSerial = 0;
    h.onPause = [&]() {
        if (topIsQuestion(MSG_INFO) && Harness::topSerial() != shownSerial) {
            shownSerial = Harness::topSerial();
            messages++;
        }
    };
    // The first F5 closes the message that came up on opening, the second stores the rows and ends
    // the form with result 5.
    const uint32_t end = tap(h, 600, {KEY_5, KEY_5});
    h.run(new FormServoAssignment(nullptr), int(end / Harness::TICK_MS) + 50);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(FormManager::instance()->returnValue, 5);
    EXPECT_NE(m.mixModeFlags & MIXMODE_24CH, 0);
    EXPECT_FALSE((ConfigFlags2 & CONFIG2_24CH) != 0);  // the transmitter follows once the model is current
    // Output 18 takes the eighth user function, 288 + 7 = 295, and output 19 is the first one left
    // without a function.
    EXPECT_EQ(m.servos.data[17].servoCode, 295);
    EXPECT_EQ(m.servos.data[18].servoCode, 0);
}

}  // namespace test_formservoassignment
