// The servo and range test and the receiver output monitor in the harness on virtual time: the
// buttons the model offers, which sweeps F3 starts and stops, the status line, the range test's
// power, the monitor's values and modes, and the help pages a short Menu press opens.

#include <gtest/gtest.h>

#include "formharness.h"
#include "forms/formpowerswitchsetting.h"
#include "forms/formreceiveroutput.h"
#include "forms/formservotest.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/radiolink.h"
#include "runtime/statusline.h"
#include "runtime/telemetry_units.h"

#include <functional>
#include <string>
#include <vector>

namespace test_formservotest {

using formharness::Harness;
using formharness::tap;

namespace {

// Drives the servo test, receiver output and help page requests by scheduled key presses on the
// harness's virtual time. Each test sets the global model, trainer or antenna values first and
// only then builds the form, since much of what it checks is already fixed at construction. Forms
// made on the stack are inspected without running; those made with new are handed to `h.run`,
// which plays the queued keys while `onPause` samples state at chosen times. A fresh Harness opens
// each case, because the configuration is shared by all of them.
constexpr int16_t ASSIGNED = 257;  // a servo code with a function

// Outputs 1..4 carry functions, the rest none; 24 channels as asked.
void modelWithFourFunctions(bool channels24)
{
    // The first four outputs get the codes 257 to 260, and -1 marks an output without a function.
    for (int i = 0; i < config.model.servos.count; ++i)
        config.model.servos.data[i].servoCode = i < 4 ? int16_t(ASSIGNED + i) : int16_t(-1);
    // The bit is written both ways so that the result doesn't depend on what the model held
    // before; the other mix mode flags stay as they are.
    if (channels24)
        config.model.mixModeFlags |= MIXMODE_24CH;
    else
        config.model.mixModeFlags &= uint8_t(~MIXMODE_24CH);
}

// Takes a zero-based index, so `sweeping(20)` asks about output 21.
bool sweeping(int output)
{
    return (config.model.servos.data[output].flags & SERVO_TEST_RUNNING) != 0;
}

}  // namespace

TEST(FormServoTest, ButtonsFollowTheModelsOutputsAndRunningTests)
{
    struct Case {
        const char* name;
        bool channels24;
        unsigned buttons;
    };
    for (const Case& c : {Case{"24 channels", true, 24}, Case{"16 channels", false, 16}}) {
        SCOPED_TRACE(c.name);
        Harness h;
        modelWithFourFunctions(c.channels24);
        // Started before the form exists: the checked button, `running` and the speed box below
        // must all be picked up from the model by the constructor.
        config.model.servos.data[2].startServoTest(37);
        FormServoTest form;
        ASSERT_EQ(form.servoButtons.count, c.buttons);
        // One component for each eight buttons on top of five others: 24 buttons give 8, 16 give
        // 7.
        EXPECT_EQ(form.componentCount(), 5 + int(c.buttons / 8));
        for (unsigned i = 0; i < c.buttons; ++i) {
            Buttonbox* b = form.servoButtons.data[i];
            EXPECT_EQ(b->isFocusable(), i < 4) << i;
            EXPECT_EQ((b->font & FONT_GRAYED) != 0, i >= 4) << i;
            EXPECT_EQ(b->checked != 0, i == 2) << i;
        }
        EXPECT_EQ(form.servoButtons.data[2]->image, &Images::ConfirmBig);
        EXPECT_TRUE(form.running);
        EXPECT_EQ(form.speedBox->value, 37);
        EXPECT_EQ(form.softButtons[2].type, SOFTKEY_TEXT_EDIT);
    }
}

TEST(FormServoTest, F3SweepsOnlySelectedAssignedOutputsAtTheSpeedShownAndF4StopsAll)
{
    struct Case {
        const char* name;
        bool channels24;
        int speedAsked;
        int16_t cycle;  // passed to the sweeps
    };
    // The speed box holds what is asked between 5 and 100 before it reaches a sweep: 1000 becomes
    // 100, 0 becomes 5, and 20 passes unchanged.
    const Case cases[] = {
        {"slowest", true, 1000, 100},
        {"fastest", true, 0, 5},
        {"16 channels stop outputs 17 to 24", false, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        modelWithFourFunctions(c.channels24);
        // These indices are outputs 2, 21 and 24. None may still sweep after F3: the first has its
        // button unchecked below, and the other two carry no function and, with 16 channels, have
        // no button either.
        for (int i : {1, 20, 23})
            config.model.servos.data[i].startServoTest(50);  // running before; 2 is not selected
        FormServoTest* form = new FormServoTest();
        form->servoButtons.data[1]->checked = 0;
        form->servoButtons.data[0]->checked = 1;
        form->servoButtons.data[3]->checked = 1;
        form->speedBox->setValue(c.speedAsked, true);
        std::vector<int> running, afterStop;
        // The first sample falls between F3 at 100 and F4 at 400, the second after F4. Both read
        // the model and not the form, so it doesn't matter that Esc follows F4.
        h.onPause = [&] {
            if (h.now() == 300)
                for (int i = 0; i < 24; ++i)
                    if (sweeping(i))
                        running.push_back(i);
            if (h.now() == 600)
                for (int i = 0; i < 24; ++i)
                    if (sweeping(i))
                        afterStop.push_back(i);
        };
        tap(h, 100, {KEY_3});
        tap(h, 400, {KEY_4, KEY_ESC});
        h.run(form, 100);
        // A 24-channel model keeps its sweeps on 21 and 24 only while their buttons are shown.
        EXPECT_EQ(running, (std::vector<int>{0, 3}));
        // Stopping resets the cycle to 0, so the speed can't be read after this run. The second
        // loop therefore leaves with Esc and never presses F4.
        EXPECT_EQ(config.model.servos.data[0].testCycle, 0);  // F4 stopped it
        EXPECT_TRUE(afterStop.empty());
    }
    // The speed passed on: F3 alone, read while the sweep runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", speed");
        Harness h;
        modelWithFourFunctions(c.channels24);
        FormServoTest* form = new FormServoTest();
        form->servoButtons.data[0]->checked = 1;
        form->speedBox->setValue(c.speedAsked, true);
        tap(h, 100, {KEY_3, KEY_ESC});
        h.run(form, 100);
        EXPECT_EQ(config.model.servos.data[0].testCycle, c.cycle);
        EXPECT_TRUE(sweeping(0));  // leaving keeps the sweep
    }
}

TEST(FormServoTest, StatusLineShowsAntennaLevelsAndLinkQuality)
{
    struct Case {
        const char* name;
        int32_t trainer;
        int8_t a1, a2, a3, a4;
        int8_t q1, q2;
        std::string expected;
    };
    // The expected levels go through the same conversion as the form's, so the cases check the
    // layout of the line and not the scale of the signal.
    const std::string l50 = std::to_string(getSignalFromRaw(50));
    const std::string l90 = std::to_string(getSignalFromRaw(90));
    // A raw level of 0 reads as "-", and the quality is padded to three places. The teacher case
    // sets antennas 3 and 4 and a second quality as well, yet expects no Rx2: that part belongs to
    // the double path only.
    const Case cases[] = {
        {"nothing received", TRAINER_OFF, 0, 0, 0, 0, 0, 0, "Rx1: - / - (   0% )"},
        {"one receiver", TRAINER_TEACHER, 50, 0, 90, 90, 87, 10, "Rx1: " + l50 + " / - (  87% )"},
        {"double path", TRAINER_DOUBLE_PATH, 50, 90, 0, 90, 100, 5,
         "Rx1: " + l50 + " / " + l90 + " ( 100% )    Rx2: - / " + l90 + " (   5% )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        config.trainerMode = c.trainer;
        txAntenna1 = c.a1;
        txAntenna2 = c.a2;
        txAntenna3 = c.a3;
        txAntenna4 = c.a4;
        txPercent1 = c.q1;
        txPercent2 = c.q2;
        // The form is never run here, so the constructor itself has to fill the status line.
        FormServoTest form;
        EXPECT_EQ(std::string(form.statusLabel->text.text), c.expected);
    }
}

TEST(FormServoTest, RangeTestLowersThePowerUntilPressedAgainOrLeft)
{
    struct Case {
        const char* name;
        int presses;
        bool lowBeforeLeaving;
    };
    for (const Case& c : {Case{"on, then left", 1, true}, Case{"on and off", 2, false}}) {
        SCOPED_TRACE(c.name);
        Harness h;
        FormServoTest* form = new FormServoTest();
        std::vector<std::string> statuses;
        bool lowAt600 = false;
        h.onPause = [&] {
            // By 600 both possible presses, at 100 and 220, are over, and F5 comes only at 700.
            // This tells power restored by the second press from power restored by leaving.
            if (h.now() == 600)
                lowAt600 = config.isLowPower();
            // Keeps a message only when it differs from the last one kept, so one that stays up
            // over many pauses is listed once. The test for an empty list must come first, as
            // `back()` needs an element.
            if (Form::messageNew && (statuses.empty() || statuses.back() != Form::statusMessage.text))
                statuses.push_back(Form::statusMessage.text);
        };
        // The range row has the focus; Enter presses its one button.
        for (int i = 0; i < c.presses; ++i)
            h.press(KEY_ENTER, uint32_t(100 + 120 * i), 40);
        tap(h, 700, {KEY_5});
        h.run(form, 100);
        EXPECT_EQ(lowAt600, c.lowBeforeLeaving);
        // Normal power must be back in both cases, whether the second press or leaving the form
        // ended the test.
        EXPECT_FALSE(config.isLowPower());
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.front(), "Range test");
        EXPECT_EQ(std::string(Form::statusMessage.text), "End of range test");
    }
}

TEST(FormReceiverOutput, ValuesRoundHalvesAwayFromZeroInPercentAndPulseWidth)
{
    struct Case {
        int16_t v;
        int percent;
        int pulse;  // 0.001 ms
    };
    // Percent is v / 40 and the pulse 1500 + v / 8. For 20 that is 0.5, shown as 1, and 2.5,
    // giving 1503; 19 gives 0 and 1502. Both stop at 150 percent: -7000 counts as -6000, hence
    // -150 and 750.
    const Case cases[] = {
        {4000, 100, 2000}, {0, 0, 1500},  {-4000, -100, 1000}, {20, 1, 1503},
        {-20, -1, 1497},   {19, 0, 1502}, {6000, 150, 2250},   {-7000, -150, 750},
    };
    Harness h;
    config.channelCount = 8;
    for (size_t i = 0; i < std::size(cases); ++i)
        config.model.servos.data[i].lastValue = cases[i].v;
    FormReceiverOutput form;
    // One step is enough to reach the pulse widths, because mode 1 is skipped with eight outputs.
    form.nextMode();
    ASSERT_EQ(form.mode, FormReceiverOutput::MODE_PULSE);
    std::vector<int> pulses;
    for (unsigned i = 0; i < form.boxes.count; ++i)
        pulses.push_back(form.boxes.data[i]->value);
    // A second form, since a new one opens in percent while the first stays in pulse mode.
    FormReceiverOutput percent;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].v);
        EXPECT_EQ(percent.boxes.data[i]->value, cases[i].percent);
        EXPECT_EQ(pulses[i], cases[i].pulse);
    }
    // Three decimals turn the stored 1500 into 1.500 ms.
    EXPECT_EQ(form.boxes.data[0]->decimals(), 3);
}

TEST(FormReceiverOutput, F3CyclesTheModesThatExistHere)
{
    struct Case {
        const char* name;
        uint8_t outputs;
        bool channels24;
        int32_t trainer;
        unsigned rows;
        std::vector<int> modes;  // from the opening mode, then after each F3
    };
    // Mode 1 occurs only with the 24 outputs, and mode 3 only for a teacher or student; the
    // student starts there. The rows are the smaller of outputs and model channels, so 24 outputs
    // on a 16-channel model give 16.
    const Case cases[] = {
        {"24 outputs, 24 channels", 24, true, TRAINER_OFF, 24, {0, 1, 2, 0, 1}},
        {"24 outputs, 16 channels", 24, false, TRAINER_OFF, 16, {0, 1, 2, 0}},
        {"teacher", 24, true, TRAINER_TEACHER, 24, {0, 1, 2, 3, 0}},
        {"teacher with PPM, 8 outputs", 8, true, TRAINER_TEACHER_PPM, 8, {0, 2, 3, 0}},
        {"student opens on its channels", 8, false, TRAINER_STUDENT, 8, {3, 0, 2, 3}},
        {"double path has no student channels", 8, false, TRAINER_DOUBLE_PATH, 8, {0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        config.channelCount = c.outputs;
        config.trainerMode = c.trainer;
        // The bit is only set, not cleared, so a 16-channel case after a 24-channel one counts on
        // the new Harness starting without it.
        if (c.channels24)
            config.model.mixModeFlags |= MIXMODE_24CH;
        FormReceiverOutput* form = new FormReceiverOutput();
        EXPECT_EQ(form->boxes.count, c.rows);
        EXPECT_EQ(form->layout, c.outputs > 8 ? FRAME_LAYOUT_TWO_COLUMNS : FRAME_LAYOUT_LIST);
        std::vector<int> modes{form->mode};
        std::vector<std::string> titles{form->title->text};
        std::vector<bool> namesShown{form->names.data[0]->isVisible()};
        h.onPause = [&] {
            // Press i starts at 120 * i - 100 and lasts 40, so samples at 60, 180, 300 each follow
            // one more F3. The size check ends the sampling before F5, so the form pointer isn't
            // used once the form may be closed.
            if (h.now() % 120 == 60 && modes.size() < c.modes.size()) {
                modes.push_back(form->mode);
                titles.push_back(form->title->text);
                namesShown.push_back(form->names.data[0]->isVisible());
            }
        };
        for (size_t i = 1; i < c.modes.size(); ++i)
            h.press(KEY_3, uint32_t(120 * i - 100), 40);
        h.press(KEY_5, uint32_t(120 * c.modes.size()), 40);
        h.run(form, 200);
        EXPECT_EQ(modes, c.modes);
        for (size_t i = 0; i < modes.size(); ++i) {
            SCOPED_TRACE(i);
            if (modes[i] == 3) {
                EXPECT_EQ(titles[i], "Student");
            }
            if (modes[i] == 0) {
                EXPECT_EQ(titles[i], "Receiver Output");
            }
            // One column: the names give way to the trainer channels.
            if (c.outputs <= 8 && modes[i] != 2) {
                EXPECT_EQ(namesShown[i], modes[i] == 0);
            }
        }
    }
}

TEST(FormReceiverOutput, StudentChannelsShowTheTrainerInputs)
{
    {
        SCOPED_TRACE("teacher: the student's channels, rounded up past half a percent");
        Harness h;
        config.channelCount = 8;
        config.trainerMode = TRAINER_TEACHER;
        packetTimeout2 = 100;  // the student's packets arrive
        // Also v / 40, but rounded unlike the outputs: cut off, then one added if the remainder is
        // above 20. So 61 gives 2, 60 stays 1, 21 gives 1, and the negative -61 and -21 give -1
        // and 0.
        const int16_t inputs[] = {61, 60, -61, 4000, 0, 21, -21, 6000};
        for (int i = 0; i < 8; ++i)
            studentInputs[i] = inputs[i];
        FormReceiverOutput form;
        form.nextMode();  // 2
        form.nextMode();  // 3
        ASSERT_EQ(form.mode, FormReceiverOutput::MODE_STUDENT);
        std::vector<int> shown;
        for (unsigned i = 0; i < form.boxes.count; ++i)
            shown.push_back(form.boxes.data[i]->value);
        EXPECT_EQ(shown, (std::vector<int>{2, 1, -1, 100, 0, 1, 0, 150}));
    }
    {
        SCOPED_TRACE("student: each function's input on its trainer channel");
        Harness h;
        config.channelCount = 8;
        config.trainerMode = TRAINER_STUDENT;
        ModelFunction added;
        added.code = 1;
        added.trainerChannel = 3;
        // Emptied first, so that the added function is the only one feeding a trainer channel and
        // the other boxes must read 0.
        config.model.functions.clear();
        config.model.functions.append(added);
        ModelFunction* f = config.model.getFunction(0);
        ASSERT_NE(f, nullptr);
        FormReceiverOutput form;
        Model::startEditing();
        // Taken from the function itself, so the test needs no fixed stick position. Trainer
        // channels count from 1, so channel 3 is looked for in the box with index 2.
        const int expected = f->updateInputs() / 40;
        config.model.finishEditing(false);
        EXPECT_STREQ(form.title->text, "Student");
        for (unsigned i = 0; i < form.boxes.count; ++i)
            EXPECT_EQ(form.boxes.data[i]->value, i == 2 ? expected : 0) << i;
    }
}

TEST(SystemFormsHelp, ShortMenuPressOpensTheScreensPage)
{
    struct Case {
        const char* name;
        // A factory and not a form, so that each form is built only after its case's Harness.
        std::function<Form*()> make;
        int page;
    };
    const Case cases[] = {
        {"servo test", [] { return new FormServoTest(); }, 65},
        {"receiver output", [] { return new FormReceiverOutput(); }, 56},
        {"Rellix", [] { return new FormPowerSwitchSetting(); }, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // Held for 200, which still counts as a short press; Esc follows well after the release.
        h.press(KEY_MENU, 100, 200);
        h.press(KEY_ESC, 600, 40);
        h.run(c.make(), 100);
        EXPECT_EQ(formharness::helpPageAsked(), c.page);  // no page in the folder: the status box names it
        // The single Esc must leave no form open.
        EXPECT_EQ(formVec.count, 0);
    }
}

}  // namespace test_formservotest
