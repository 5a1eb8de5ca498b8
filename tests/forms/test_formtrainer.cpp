// "Wireless Modes/Trainer" in the harness: the rows and columns each mode shows, what opening and
// every edit write (mode, Double Path, functions' trainer steps, emulated controls), Student
// refused only over a live link to an unregistered receiver, the pairing buttons (frozen after a
// press, blinking, the teacher countdown), the 900 MHz backup, and F1 with the off-line picture.

#include "formharness.h"
#include "forms/formtrainer.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/statusline.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_formtrainer {

using formharness::Harness;

namespace {

// Three functions (aileron, elevator, throttle); the throttle's trainer byte also holds the
// global trim and curve bits.
void threeFunctions()
{
    Model& m = config.model;
    m.functions.clear();
    const int16_t codes[3] = {1, 2, 4};
    for (int16_t code : codes) {
        ModelFunction f;
        f.code = code;
        f.label.assign(code == 4 ? "Thr" : code == 1 ? "Ail" : "Ele");
        m.functions.append(f);
    }
    // These two bits have nothing to do with the trainer. They are there so that the function
    // button test can tell whether a step overwrites the rest of the byte.
    m.functions[2].flags = FUNCTION_G_TRIM | FUNCTION_G_CURVE;
}

// The picker lists the modes as 0, 1, 2, 4, 3, so index and mode part ways at the end: mode 4 is
// at index 3 and mode 3 at index 4. An unknown mode gives -1.
int modeIndex(int32_t mode)
{
    const int32_t order[5] = {0, 1, 2, 4, 3};
    for (int i = 0; i < 5; ++i)
        if (order[i] == mode)
            return i;
    return -1;
}

// Does what the picker does on a choice, without keys or a running form: the index is set first
// because the handler reads the mode from the box.
void choose(FormTrainer& form, int32_t mode)
{
    form.modeChoice->setIndex(modeIndex(mode));
    form.modeChangeCallback(form.modeChoice);
}

// The handler is a parameter because the form has two: selectedIndexChanged for the function and
// emulated control rows, buttonIndexChanged for the pairing, 900 MHz and 24-channel buttons. The
// button must be marked as checked before the call, as after a real press.
void click(FormTrainer& form, Buttonbox* button, void (FormTrainer::*handler)(FormComponent*))
{
    button->checked = 1;
    (form.*handler)(button);
}

// Rows are addressed by their fixed position, hidden ones included: 1 is the trainer switch, 3 the
// secondary pairing, 4 and 5 the 900 MHz backup and its pairing, 7 the alarm, 10 the column header
// and 11 the first function. A row inserted in the form shifts these numbers throughout the tests.
bool visible(FormTrainer& form, int row)
{
    return form.getComponent(row)->isVisible();
}

}  // namespace

TEST(Trainer, EachModeShowsItsRowsAndColumns)
{
    struct Case {
        int32_t mode;
        bool trainerSwitch, secondary, enable900, alarm, functions, teacherColumns;
        uint8_t hfDouble;
    };
    const Case cases[] = {
        {TRAINER_OFF, false, false, true, false, false, false, 0},
        {TRAINER_STUDENT, false, false, false, false, true, false, 0},
        {TRAINER_TEACHER, true, true, true, false, true, true, 0},
        {TRAINER_DOUBLE_PATH, false, true, true, true, false, false, MODEL_HF_DOUBLE},
        {TRAINER_TEACHER_PPM, true, false, true, false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Harness h;
        threeFunctions();
        // Set before the form is built so that the 900 MHz pairing row has a reason to show.
        // Student hides it by clearing the flag in the model, which the last check of the loop
        // confirms.
        config.model.radioFlags = RADIO_RX900;
        FormTrainer form;
        choose(form, c.mode);
        EXPECT_TRUE(visible(form, 0));
        EXPECT_TRUE(visible(form, 2));
        EXPECT_TRUE(visible(form, 8));
        EXPECT_EQ(visible(form, 1), c.trainerSwitch);
        EXPECT_EQ(visible(form, 3), c.secondary);
        EXPECT_EQ(visible(form, 4), c.enable900);
        EXPECT_EQ(visible(form, 5), c.enable900);  // "Rx-900" set, except where Student cleared it
        EXPECT_EQ(visible(form, 7), c.alarm);
        // From row 9 to the end the rows appear and vanish together, whatever the number of
        // functions.
        for (int r = 9; r < form.componentCount(); ++r)
            EXPECT_EQ(visible(form, r), c.functions) << r;
        auto* header = static_cast<Row*>(form.getComponent(10));
        EXPECT_EQ(header->children[1]->isVisible(), c.teacherColumns);
        // isVisible() reports a component's own flag and not that of its row: this column reads
        // true even in TRAINER_OFF, where the whole header row is hidden.
        EXPECT_EQ(header->children[3]->isVisible(), true);
        auto* first = static_cast<Row*>(form.getComponent(11));
        EXPECT_EQ(first->children[2]->isVisible(), c.teacherColumns);  // button
        EXPECT_EQ(first->children[3]->isVisible(), c.functions);       // input bar
        EXPECT_EQ(first->children[4]->isVisible(), c.teacherColumns);  // percent
        EXPECT_EQ(first->children[5]->isVisible(), true);              // channel
        // The flag follows the mode in both directions: Double Path sets it, and each other mode
        // must leave it clear.
        EXPECT_EQ(config.model.modelFlags & MODEL_HF_DOUBLE, c.hfDouble);
        EXPECT_EQ(config.trainerMode, c.mode);
        EXPECT_EQ(bool(config.model.radioFlags & RADIO_RX900), c.mode != TRAINER_STUDENT);
    }
}

TEST(Trainer, OpeningAppliesOnceAndAModelWithoutFunctionsKeepsItsEmulatedControls)
{
    Harness h;
    config.model.functions.clear();
    // With no functions in the model the form offers the four emulated controls instead. This one
    // starts enabled, so the single click further down must take it from 1 to 0.
    config.model.trSwitches[1].enable = 1;
    config.model.modelChanged = 0;
    config.trainerMode = TRAINER_TEACHER;
    FormTrainer form;
    // Building the form is enough to apply the stored mode, so the model counts as changed before
    // any edit.
    EXPECT_TRUE(config.model.modelChanged);
    EXPECT_EQ(form.modeChoice->index, modeIndex(TRAINER_TEACHER));
    // Header row, then the emulated controls right after the gaps.
    EXPECT_EQ(form.channelBoxes.count, 4);
    EXPECT_EQ(form.enableButtons.count, 4);
    form.channelBoxes[1]->setValue(7, true);
    form.selectedIndexChanged(form.channelBoxes[1]);
    click(form, form.enableButtons[1], &FormTrainer::selectedIndexChanged);
    EXPECT_EQ(config.model.trSwitches[1].channel, 7);
    EXPECT_EQ(config.model.trSwitches[1].enable, 0);
    EXPECT_EQ(form.enableButtons[1]->image, &Images::RejectSmall);
}

TEST(Trainer, AFunctionButtonStepsMixReplaceOffAndKeepsTheOtherBits)
{
    Harness h;
    threeFunctions();
    config.trainerMode = TRAINER_TEACHER;
    FormTrainer form;
    // The three presses build on each other: from off to mix, from mix to replace and from replace
    // back to off, where both trainer bits are clear and the text is empty.
    const std::vector<std::pair<uint8_t, std::string>> expected
        = {{FUNCTION_TRAINER, "Mix"}, {FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES, "Replace"}, {0, ""}};
    for (const auto& step : expected) {
        click(form, form.enableButtons[2], &FormTrainer::selectedIndexChanged);
        const uint8_t flags = config.model.functions[2].flags;
        EXPECT_EQ(flags & (FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES), step.first);
        // FUNCTION_G_DR is in the mask although it was not set, so the check covers a bit gained
        // by mistake as well as one lost.
        EXPECT_EQ(flags & (FUNCTION_G_TRIM | FUNCTION_G_CURVE | FUNCTION_G_DR),
                  FUNCTION_G_TRIM | FUNCTION_G_CURVE);
        EXPECT_EQ(form.modeTexts[2]->text.text, step.second);
        EXPECT_EQ(form.enableButtons[2]->image, step.first ? &Images::ConfirmSmall : &Images::RejectSmall);
    }
    // A stored replace bit without the enable bit steps to mix.
    config.model.functions[0].flags = FUNCTION_TRAINER_REPLACES;
    form.percentBoxes[0]->setValue(-40, true);
    form.channelBoxes[0]->setValue(5, true);
    click(form, form.enableButtons[0], &FormTrainer::selectedIndexChanged);
    // The replace bit must be gone too: if it were just joined by the enable bit, the function
    // would be in replace and not in mix.
    EXPECT_EQ(config.model.functions[0].flags & 3, FUNCTION_TRAINER);
    EXPECT_EQ(config.model.functions[0].trainerValue, -40);
    EXPECT_EQ(config.model.functions[0].trainerChannel, 5);
}

// What counts as registered is seen in bits 8 to 15 of the receiver id: 0xA7 in 0x1234A778 and
// 0xAF in 0x1234AF78 pass, while 0x56 in 0x12345678 does not. That same id is accepted without a
// link, so both conditions are needed for a refusal.
TEST(Trainer, StudentIsRefusedOnlyOverALiveLinkToAnUnregisteredReceiver)
{
    struct Case {
        const char* name;
        bool live;
        uint32_t receiver;
        int32_t mode;  // the mode left chosen and applied
    };
    const Case cases[] = {
        {"no link", false, 0x12345678, TRAINER_STUDENT},
        {"live, unregistered", true, 0x12345678, TRAINER_TEACHER},
        {"live, registered A7", true, 0x1234A778, TRAINER_STUDENT},
        {"live, registered AF", true, 0x1234AF78, TRAINER_STUDENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // Teacher is the mode to fall back to: after a refusal both the configuration and the
        // choice box must show it again, not just one of them.
        config.trainerMode = TRAINER_TEACHER;
        config.model.receiverId1 = c.receiver;
        // A live link here means run state 4 together with a packet timeout of 0; the other case
        // changes both.
        config.model.runState = c.live ? 4 : 0;
        packetTimeout1 = c.live ? 0 : 5000;
        FormTrainer form;
        choose(form, TRAINER_STUDENT);
        EXPECT_EQ(config.trainerMode, c.mode);
        EXPECT_EQ(form.chosenMode(), c.mode);
        const bool refused = c.mode != TRAINER_STUDENT;
        // The message must appear on a refusal and be absent otherwise. It is static, so the cases
        // after the refused one also show that it does not linger.
        EXPECT_EQ(std::string(Form::statusMessage.text) == Locale::get(MSG_UNREGISTERED_RX)->text, refused);
    }
}

TEST(Trainer, The900MHzBackupShowsItsPairingRowAndDisablingCancelsTheRequest)
{
    Harness h;
    config.model.radioFlags = 0;
    FormTrainer form;
    click(form, form.enable900, &FormTrainer::buttonIndexChanged);
    EXPECT_TRUE(config.model.radioFlags & RADIO_RX900);
    EXPECT_TRUE(visible(form, 5));
    // The request is left pending on purpose, so that switching the backup off has something to
    // cancel.
    click(form, form.pair900, &FormTrainer::buttonIndexChanged);
    EXPECT_TRUE(config.model.radioFlags & RADIO_PAIRING900);
    // Cleared here because the clicks above may have set it; the check below then speaks for the
    // disabling click alone.
    config.model.modelChanged = 0;
    click(form, form.enable900, &FormTrainer::buttonIndexChanged);
    EXPECT_FALSE(config.model.radioFlags & (RADIO_RX900 | RADIO_PAIRING900));
    EXPECT_FALSE(visible(form, 5));
    EXPECT_TRUE(config.model.modelChanged);  // a saved field
    // The 24-channel flag goes to the model and the configuration.
    click(form, form.channels24, &FormTrainer::buttonIndexChanged);
    EXPECT_TRUE(config.model.mixModeFlags & MIXMODE_24CH);
    EXPECT_TRUE(ConfigFlags2 & CONFIG2_24CH);
    EXPECT_EQ(form.channels24->image, &Images::ConfirmSmall);
}

TEST(Trainer, PairingImagesFreezeThenBlinkAndTheTeacherRequestLapsesAfterTenSeconds)
{
    Harness h;
    // The time stamp is even at harness time 0, so 2200 ms falls in an even second and 3100 ms in
    // an odd one. The blinking follows that parity.
    h.timestampsFollowTheClock(1000);  // even at harness time 0
    config.trainerMode = TRAINER_TEACHER;
    config.model.receiverId2 = 55;
    auto* form = new FormTrainer();
    // The form gets its serial number when it is opened, so the number is worked out beforehand.
    // Looking the form up by it inside the pauses avoids using the raw pointer after the form has
    // closed.
    const uint32_t openSerial = h.manager().formsOpened + 1;
    struct Seen {
        uint32_t at;
        const Image* image;
        bool request;
    };
    std::vector<Seen> seen;
    // One look soon after the press at 1000 ms, one in an even and one in an odd second, and one
    // at 11600 ms, past the ten seconds that end at 11000 ms.
    const std::vector<uint32_t> looks = {1500, 2200, 3100, 11600};
    h.onPause = [&] {
        auto* f = dynamic_cast<FormTrainer*>(Harness::openForm(openSerial));
        if (!f)
            return;
        if (h.now() == 1000) {
            f->pairSecondary->checked = 1;
            f->buttonIndexChanged(f->pairSecondary);
        }
        for (uint32_t at : looks)
            if (h.now() == at)
                seen.push_back(
                    {at, f->pairSecondary->image, bool(config.model.alarmFlags & ALARM_PAIRING_RX2)});
        if (h.now() == 2200)
            h.saveFrame("trainer_pairing_even_second");
    };
    h.press(KEY_5, 12500, 40);
    h.run(form, ticksFor(12600));
    // A look is recorded only if a pause falls exactly on its time. The assertion stops the test
    // before seen[3] could read past the end of a shorter list.
    ASSERT_EQ(seen.size(), 4u);
    // Pressing the button drops the old secondary receiver, and the id stays 0 when the request
    // lapses: the earlier 55 is not restored.
    EXPECT_EQ(config.model.receiverId2, 0u);
    EXPECT_EQ(seen[0].image, &Images::WaitSmall);  // frozen after the press
    EXPECT_EQ(seen[1].image, nullptr);             // an even second: no image at all
    EXPECT_EQ(seen[2].image, &Images::WaitSmall);  // odd
    EXPECT_TRUE(seen[2].request);
    EXPECT_FALSE(seen[3].request);  // no answer in 10 s
    EXPECT_EQ(seen[3].image, &Images::RejectSmall);
}

// On a single path F1 asks a plain question, 5 for Yes and 1 for No. On a double path it offers a
// list that starts on Back: one U reaches the primary module and three reach everything, then 5
// chooses and 5 confirms. Blocking one module leaves the radio online, yet the content is hidden
// just as when it is off.
TEST(Trainer, F1TurnsTransmissionOffOrBlocksAModuleAndBackOn)
{
    struct Case {
        const char* name;
        uint8_t modelFlags;
        const char* keys;  // after F1
        bool online;
        uint8_t blocked;
        bool contentShown;
    };
    const Case cases[] = {
        {"single path, Yes", 0, "5", false, 0, false},
        {"single path, No", 0, "1", true, 0, true},
        {"double path: primary module", MODEL_HF_DOUBLE, "U 5 5", true, 1, false},
        {"double path: everything", MODEL_HF_DOUBLE, "U U U 5 5", false, 0, false},
        {"double path: Back", MODEL_HF_DOUBLE, "5", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        config.model.modelFlags = c.modelFlags;
        auto* form = new FormTrainer();
        const uint32_t openSerial = h.manager().formsOpened + 1;
        h.press(KEY_1, 100, 40);
        // F1 is pressed at 100 ms and the answer starts at 400 ms, when the question is up. The
        // screen is looked at 200 ms after the last key, before the form is closed at 300 ms.
        const uint32_t end = schedule(h, c.keys, 400);
        bool shown = true;
        const Image* f1 = nullptr;
        QImage frame;
        h.onPause = [&] {
            if (h.now() != end + 200)
                return;
            if (auto* f = dynamic_cast<FormTrainer*>(Harness::openForm(openSerial))) {
                shown = f->contentShown;
                f1 = f->softButtons[0].image;
                frame = h.frame();
                h.saveFrame(std::string("trainer_f1_") + std::to_string(c.blocked)
                            + (c.online ? "_on" : "_off"));
            }
        };
        h.press(KEY_5, end + 300, 40);
        h.run(form, ticksFor(end + 400));
        EXPECT_EQ(config.isOnline(), c.online);
        EXPECT_EQ(config.getModuleBlocked(), c.blocked);
        EXPECT_EQ(shown, c.contentShown);
        EXPECT_EQ(f1, c.contentShown ? &Images::Online : &Images::Offline);
        // The frame is filled only inside the probe, so a null one means that the form was not
        // open at that moment and the values above were just the defaults.
        ASSERT_FALSE(frame.isNull());
    }
    // F1 while off: back on.
    Harness h;
    config.setOnline(false);
    h.press(KEY_1, 100, 40);
    h.press(KEY_5, 400, 40);
    h.run(new FormTrainer(), 40);
    EXPECT_TRUE(config.isOnline());
}

TEST(Trainer, TheOfflinePictureNamesTheBlockedModule)
{
    struct Case {
        bool online;
        uint8_t blocked;
        const char* text;  // null: the picture alone
    };
    // The same block value reads differently by state: 3 gives the picture alone when offline and
    // "[ Tx 1 & 2 ]" when online.
    const Case cases[] = {
        {false, 0, nullptr}, {false, 1, "[ Tx 1 ]"},    {false, 2, "[ Tx 2 ]"},
        {false, 3, nullptr}, {true, 3, "[ Tx 1 & 2 ]"}, {true, 4, "[ Tx 900 ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blocked) + (c.online ? " on" : " off"));
        Harness h;
        config.setModuleBlocked(c.blocked);
        config.setOnline(c.online);
        FormTrainer form;
        EXPECT_FALSE(form.contentShown);
        const QImage image = Harness::printInto(form, 10, 50, 460, 375);
        const uint32_t panelRgb = testgui::roleRgb(COLOR_PANEL);
        // The picture sits in the middle of the area.
        EXPECT_GT(Harness::differing(image, 10 + 230 - 15, 50 + 187 - 11, 30, 22, panelRgb), 0);
        // This strip ends at x 220 and the box checked for the picture starts at 225, so the
        // picture's pixels are not counted as text.
        const int textPixels = Harness::differing(image, 20, 180, 200, 30, panelRgb);
        if (c.text) {
            // Ink is required first, and then the exact text in its font and colour.
            EXPECT_GT(textPixels, 0);
            EXPECT_EQ(Harness::inkMismatch(image, 20, 180, c.text, Font::getFont(1), GetColor(COLOR_TEXT),
                                           panelRgb),
                      0);
        } else {
            EXPECT_EQ(textPixels, 0);
        }
    }
}

TEST(Trainer, AShortMenuPressOpensItsHelpPage)
{
    Harness h;
    tap(h, 100, {KEY_MENU});
    tap(h, 500, {KEY_ESC});
    h.run(FormTrainer::instance(nullptr), 60);
    EXPECT_EQ(formharness::helpPageAsked(), 1);
}

TEST(Trainer, KeysChooseTeacherInThePickerAndStepAFunctionToMix)
{
    Harness h;
    threeFunctions();
    auto* form = new FormTrainer();
    const uint32_t openSerial = h.manager().formsOpened + 1;
    // Enter opens the mode picker on the focused mode row; Teacher is two rows on. Then down past
    // the trainer switch, both pairing rows, the 900 MHz backup and the 24-channel row to the first
    // function's row, into it (its button) and press.
    const uint32_t chosen = schedule(h, "E U U E");
    // In teacher mode with the 900 MHz backup off, the six U stop at rows 1, 2, 3, 4, 8 and 11. A
    // row that becomes focusable in between changes this count.
    const uint32_t end = schedule(h, "U U U U U U E E", chosen + 200);
    int32_t modeAfterPicker = -1;
    h.onPause = [&] {
        // Looked at between the two key groups, so the mode can only come from the picker and not
        // from the keys that follow.
        if (h.now() == chosen + 100)
            modeAfterPicker = config.trainerMode;
        if (h.now() == end + 100 && Harness::openForm(openSerial))
            h.saveFrame("trainer_teacher_mix");
    };
    h.press(KEY_5, end + 200, 40);
    h.run(form, ticksFor(end + 300));
    EXPECT_EQ(modeAfterPicker, TRAINER_TEACHER);
    EXPECT_EQ(config.model.functions[0].flags & (FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES),
              FUNCTION_TRAINER);
}

}  // namespace test_formtrainer
