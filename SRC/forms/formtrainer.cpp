/*
 * Runs the trainer mode screen: pairing, the functions and emulated controls that take part, and
 * transmission off and on with F1. A new mode goes through modeChangeCallback(), which shows or
 * hides rows in applyVisibility() and stores the form with apply(); the pairing, 900 MHz and 24
 * channel buttons act at once in buttonIndexChanged(). Rows are reached by fixed numbers, so
 * buildRows() has to add them in the order of Rows. timerCallback() renews the pairing pictures,
 * and printForm() renews the input bars or draws the offline picture instead.
 */
#include "forms/formtrainer.h"

#include "forms/setupform.h"
#include "forms/setuprows.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formselectbox.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/control.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

// Translates choices 1 to 4 of blockingChoice, read at choice - 1; choice 0, back, has no entry.
// Choice 3 gives 255, which pressF1() turns into going offline, and choice 4 gives 3, passed to
// setModuleBlocked().
const uint8_t FormTrainer::BlockingTable[4] = {1, 2, 255, 3};

namespace {

constexpr uint8_t HELP_PAGE = 1;
constexpr uint8_t TRANSMISSION_OFF = 255;
constexpr int MAX_CHANNEL = 24;
constexpr int BAR_RANGE = 4000;
constexpr uint16_t PAIRING_PAUSE_MS = 1000;
constexpr uint16_t TEACHER_PAIRING_MS = 10000;
// timerCallback() subtracts this from its countdowns on each call, so the pauses last as named
// only if the calls come at this interval: 1000 / 100 makes 10 calls for the pairing pause, 10000
// / 100 makes 100 for the teacher's.
constexpr uint16_t TIMER_MS = 100;
constexpr int UNREGISTERED_SECONDS = 3;
constexpr uint32_t REGISTERED_RX = 0xA7;  // bits 8..15 of a registered receiver's id, bit 11 aside
constexpr uint32_t REGISTERED_MASK = 0xF7;

// Fixed rows, numbered as the screen adds them.
enum Rows {
    ROW_MODE = 0,
    ROW_TRAINER_SWITCH = 1,
    ROW_PAIR_PRIMARY = 2,
    ROW_PAIR_SECONDARY = 3,
    ROW_ENABLE_900 = 4,
    ROW_PAIR_900 = 5,
    ROW_ALARM = 7,
    ROW_24CH = 8,
    ROW_FUNCTIONS_GAP = 9,
    ROW_FUNCTIONS_HEADER = 10,
    FIRST_FUNCTION_ROW = 11,
};

// Columns of a function row: name, mix/replace text, button, input bar, percent, channel.
enum FunctionColumns { COL_TEXT = 1, COL_BUTTON = 2, COL_BAR = 3, COL_PERCENT = 4 };

// Where the off-line texts are drawn, from the form area's top-left corner.
constexpr int OFFLINE_TEXT_X = 10;
constexpr int OFFLINE_TEXT_Y = 130;

bool teacherMode(int v)
{
    return v == TRAINER_TEACHER || v == TRAINER_TEACHER_PPM;
}

// The modes that show the function and emulated rows; in the off and double path modes these rows
// are hidden.
bool functionArea(int v)
{
    return v == TRAINER_STUDENT || teacherMode(v);
}

Buttonbox* imageButton(const Image* image)
{
    auto* button = new Buttonbox(nullptr, image, Font::getFont(UI_FONT_REGULAR));
    // The state lives in the model and shows as the picture, so the handlers clear `checked` after
    // each press.
    button->toggle = 0;
    return button;
}

Label* fixedLabel(const char* text, bool right, short width, uint8_t font)
{
    auto* label = new Label(text, right, TEXT_PADDING, Font::getFont(font));
    label->fixedWidth = width;
    return label;
}

Intbox32* inputBar(short width)
{
    auto* bar = new Intbox32(-BAR_RANGE, BAR_RANGE, 0, 1, 0, nullptr, Font::getFont(UI_FONT_REGULAR));
    bar->flags = Intbox32::FLAG_NO_ARROW | Intbox32::FLAG_BAR | Intbox32::FLAG_BAR_CENTRED;
    bar->disableFocus(true);
    bar->fixedWidth = width;
    return bar;
}

const Image* enabledImage(bool on)
{
    return on ? &Images::ConfirmSmall : &Images::RejectSmall;
}

// The pairing button's picture while no pause freezes it: confirm with a receiver, else blinking
// wait while a request runs, else reject.
const Image* pairingImage(bool request, bool bound, bool oddSecond)
{
    if (bound)
        return &Images::ConfirmSmall;
    if (!request)
        return &Images::RejectSmall;
    // No picture at all in the other seconds makes it blink.
    return oddSecond ? &Images::WaitSmall : nullptr;
}

}  // namespace

FormTrainer::FormTrainer() : model(&config.model)
{
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_WIRELESS_MODES_TRAINER));
    setPanelLook(*this);
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    // Has to follow setSoftKeys(), which has just set F1 to NO_KEY.
    setOnlineImage();
    const LocaleMessages names[MODE_COUNT]
        = {MSG_DEFAULT_CHOICE, MSG_STUDENT, MSG_TEACHER, MSG_TEACHER_PPM_INPUT, MSG_DOUBLE_PATH};
    const int32_t values[MODE_COUNT]
        = {TRAINER_OFF, TRAINER_STUDENT, TRAINER_TEACHER, TRAINER_TEACHER_PPM, TRAINER_DOUBLE_PATH};
    for (int i = 0; i < MODE_COUNT; ++i) {
        modeNames[i] = Locale::get(names[i])->text;
        modeValues[i] = values[i];
    }
    // The order is tied to BlockingTable, whose first entry belongs to the second text here.
    const LocaleMessages blocking[5] = {MSG_BACK, MSG_DISABLE_PRIMARY_MODULE, MSG_DISABLE_SECONDARY_MODULE,
                                        MSG_DISABLE_TRANSMISSION_COMPLETELY, MSG_DISABLE_ALL_EXCEPT_900MHZ};
    for (int i = 0; i < 5; ++i)
        blockingTexts[i] = Locale::get(blocking[i])->text;
    // Never added as a component; pressF1() lends it to a FormSelectbox each time, and the
    // destructor deletes it.
    blockingChoice = new Selectbox(blockingTexts, 5, Font::getFont(UI_FONT_REGULAR), false);
    blockingChoice->setIndex(0);
    // The position in this list is what apply() stores in the MIXMODE_DBL_MODE bits.
    const LocaleMessages alarms[4]
        = {MSG_LOSS_OF_ANY_RECEIVER, MSG_LOSS_OF_RX1, MSG_LOSS_OF_RX2, MSG_LOSS_OF_BOTH_RECEIVERS};
    for (int i = 0; i < 4; ++i)
        alarmTexts[i] = Locale::get(alarms[i])->text;

    contentShown = transmitting();
    {
        ModelAccessGuard access;
        buildRows();
        trainerSwitchBox->item = model->trainerSwitch;
    }
    // modeChangeCallback() returns at once while this is set, so it is cleared before the call
    // that sets the first visibility and applies the mode.
    updating = 0;
    modeChangeCallback(modeChoice);
    timerCallback();
}

FormTrainer::~FormTrainer()
{
    delete blockingChoice;
}

int FormTrainer::indexOfMode(int32_t value) const
{
    for (int i = 0; i < MODE_COUNT; ++i)
        if (modeValues[i] == value)
            return i;
    return -1;
}

int FormTrainer::chosenMode() const
{
    const int i = modeChoice->index;
    // An index outside the list, such as the -1 that indexOfMode() returns for an unknown value,
    // gives 0 and does not read past modeValues.
    return i >= 0 && i < MODE_COUNT ? modeValues[i] : 0;
}

// Being online is not enough: a blocked module also counts as not transmitting, and then the rows
// give way to the offline picture.
bool FormTrainer::transmitting()
{
    return config.isOnline() && config.getModuleBlocked() == 0;
}

// ---- rows ------------------------------------------------------------------------------------

void FormTrainer::buildRows()
{
    const Font_Enum regular = Font::getFont(UI_FONT_REGULAR);
    modeChoice = new Selectbox(modeNames, MODE_COUNT, Font::getFont(UI_FONT_BOLD), true);
    modeChoice->picker = 1;
    // The double path mode is kept in the model's flags and takes precedence over the mode held in
    // config.
    modeChoice->setIndex((model->modelFlags & MODEL_HF_DOUBLE) ? indexOfMode(TRAINER_DOUBLE_PATH)
                                                               : indexOfMode(config.trainerMode));
    modeChoice->onChange(this, &FormTrainer::modeChangeCallback);
    addComponent(captionRow(stretchLabel(Locale::get(MSG_MODE)->text, UI_FONT_BOLD), modeChoice));

    trainerSwitchBox = new Inputbox(&model->trainerSwitch, regular);
    trainerSwitchBox->onChange(this, &FormTrainer::selectedIndexChanged);
    addComponent(
        captionRow(stretchLabel(Locale::get(MSG_TRAINER_SWITCH)->text, UI_FONT_REGULAR), trainerSwitchBox));

    const bool request1 = model->alarmFlags & ALARM_PAIRING_RX1;
    const bool request2 = model->alarmFlags & ALARM_PAIRING_RX2;
    const bool request900 = model->radioFlags & RADIO_PAIRING900;
    pairPrimary = imageButton(!request1 && !model->receiverId1 ? &Images::RejectSmall
                                  : config.getActualRXID1()    ? &Images::ConfirmSmall
                                                               : &Images::WaitSmall);
    pairSecondary = imageButton(!request2 && !model->receiverId2 ? &Images::RejectSmall
                                    : config.getActualRXID2()    ? &Images::ConfirmSmall
                                                                 : &Images::WaitSmall);
    enable900 = imageButton(enabledImage(model->radioFlags & RADIO_RX900));
    pair900 = imageButton(!request900 && !model->rxId900 ? &Images::RejectSmall : &Images::WaitSmall);
    // The order of this table gives the buttons rows 2 to 5, as numbered in Rows.
    const struct {
        LocaleMessages caption;
        uint8_t font;
        Buttonbox* button;
    } buttons[4] = {{MSG_PAIR_PRIMARY_MODULE, UI_FONT_REGULAR, pairPrimary},
                    {MSG_PAIR_SECONDARY_MODULE, UI_FONT_REGULAR, pairSecondary},
                    {MSG_ENABLE_900MHZ_BACKUP, UI_FONT_BOLD, enable900},
                    {MSG_PAIR_900MHZ_MODULE, UI_FONT_REGULAR, pair900}};
    for (const auto& b : buttons) {
        b.button->onChange(this, &FormTrainer::buttonIndexChanged);
        addComponent(captionRow(stretchLabel(Locale::get(b.caption)->text, b.font), b.button));
    }
    row(ROW_PAIR_900)->setVisible(model->radioFlags & RADIO_RX900);
    // This spacer is row 6 and keeps the alarm row at ROW_ALARM.
    addComponent(new Spacer(-1, 4));

    alarmChoice = new Selectbox(alarmTexts, 4, regular, true);
    alarmChoice->setIndex(model->mixModeFlags & MIXMODE_DBL_MODE);
    alarmChoice->onChange(this, &FormTrainer::selectedIndexChanged);
    addComponent(captionRow(stretchLabel(Locale::get(MSG_ALARM_AT)->text, UI_FONT_REGULAR), alarmChoice));

    channels24 = imageButton(enabledImage(model->mixModeFlags & MIXMODE_24CH));
    channels24->onChange(this, &FormTrainer::buttonIndexChanged);
    addComponent(
        captionRow(stretchLabel(Locale::get(MSG_MULTIMODE_24CH_ACTIVE)->text, UI_FONT_REGULAR), channels24));

    addComponent(new Spacer(-1, 15));
    // applyVisibility() picks these headings by position: 0 is the function name, 1 enabled, 2
    // value, 3 channel.
    Row* header = captionRow(stretchLabel(Locale::get(MSG_FUNCTION)->text, UI_FONT_BOLD),
                             {fixedLabel(Locale::get(MSG_ENABLED)->text, true, 96, UI_FONT_BOLD),
                              fixedLabel(Locale::get(MSG_VALUE)->text, true, 106, UI_FONT_BOLD),
                              fixedLabel(Locale::get(MSG_CHANNEL)->text, false, 106, UI_FONT_BOLD)});
    header->disableFocus(true);
    addComponent(header);
    functionCount = 0;
    // Ends at the first index without a function; function i gets row FIRST_FUNCTION_ROW + i.
    for (int i = 0; model->getFunction(i); ++i)
        addFunctionRow(i);

    addComponent(new Spacer(-1, 15));
    addComponent(stretchLabel(Locale::get(MSG_EMULATED_CONTROLS)->text, UI_FONT_BOLD));
    // Taken before the header is added, so the count equals the header's row number: with 8
    // functions, rows 0 to 20 exist and the header becomes row 21.
    emulatedHeaderRow = componentCount();
    Row* emulatedHeader = new Row();
    emulatedHeader->addComponent(fixedLabel(Locale::get(MSG_CONTROL)->text, false, -1, UI_FONT_BOLD));
    emulatedHeader->addComponent(new Spacer(67, 1));
    emulatedHeader->addComponent(fixedLabel(Locale::get(MSG_ENABLED)->text, false, -1, UI_FONT_BOLD));
    emulatedHeader->addComponent(new Spacer(67, 1));
    emulatedHeader->addComponent(fixedLabel(Locale::get(MSG_CHANNEL)->text, false, -1, UI_FONT_BOLD));
    emulatedHeader->disableFocus(true);
    addComponent(emulatedHeader);
    for (int k = 0; k < EMULATED_CONTROLS; ++k)
        addEmulatedRow(k);
}

void FormTrainer::addFunctionRow(int index)
{
    const ModelFunction& f = *model->getFunction(index);
    const Font_Enum regular = Font::getFont(UI_FONT_REGULAR);
    auto* text = fixedLabel("", false, 72, UI_FONT_SMALL);
    if (f.flags & FUNCTION_TRAINER)
        text->text = Locale::get((f.flags & FUNCTION_TRAINER_REPLACES) ? MSG_REPLACE : MSG_MIX)->text;
    auto* button = imageButton(enabledImage(f.flags & FUNCTION_TRAINER));
    button->fixedWidth = 24;
    auto* percent = new Intbox32(-100, 100, f.trainerValue, 1, 0, Locale::get(MSG_PERCENT), regular);
    percent->fixedWidth = 82;
    // 0 means no channel: updateBars() then leaves the bar at 0.
    auto* channel = new Intbox32(0, MAX_CHANNEL, f.trainerChannel, 1, 0, nullptr, regular);
    channel->fixedWidth = 106;
    Intbox32* bar = inputBar(24);
    FormComponent* editors[3] = {button, percent, channel};
    for (FormComponent* e : editors) {
        e->onChange(this, &FormTrainer::selectedIndexChanged);
    }
    addComponent(
        captionRow(stretchLabel(f.label.text, UI_FONT_REGULAR), {text, button, bar, percent, channel}));
    // The entries are appended together so that index i means function i in these arrays.
    modeTexts.append(text);
    enableButtons.append(button);
    inputBars.append(bar);
    percentBoxes.append(percent);
    channelBoxes.append(channel);
    ++functionCount;
}

// Must run after the function rows, since buttons, bars and channels are appended to the same
// arrays and found again at functionCount + k; with 8 functions, control 0 has index 8. The fields
// have an array of their own, indexed by k.
void FormTrainer::addEmulatedRow(int k)
{
    TrainerSwitch& tr = model->trSwitches[k];
    auto* field = new Inputbox(&tr.sw, Font::getFont(UI_FONT_REGULAR));
    auto* button = imageButton(enabledImage(tr.enable));
    button->fixedWidth = 48;
    auto* channel = new Intbox32(0, MAX_CHANNEL, tr.channel, 1, 0, nullptr, Font::getFont(UI_FONT_REGULAR));
    channel->fixedWidth = 106;
    Intbox32* bar = inputBar(38);
    FormComponent* editors[3] = {field, button, channel};
    for (FormComponent* e : editors) {
        e->onChange(this, &FormTrainer::selectedIndexChanged);
    }
    field->focusFlags |= FOCUS_STRETCH;
    Row* r = new Row();
    r->addComponent(field);
    r->addComponent(new Spacer(67, 1));
    r->addComponent(button);
    r->addComponent(bar);
    r->addComponent(new Spacer(67, 1));
    r->addComponent(channel);
    addComponent(r);
    emulatedFields[k] = field;
    enableButtons.append(button);
    inputBars.append(bar);
    channelBoxes.append(channel);
}

// ---- mode and apply --------------------------------------------------------------------------

void FormTrainer::modeChangeCallback(FormComponent*)
{
    if (updating)
        return;
    // setIndex() below may report a change; the flag keeps that from running this method a second
    // time.
    updating = 1;
    Model* m = model;
    int v = chosenMode();
    // Example: for the id 0x12AF34 the shift gives 0x12AF and the mask leaves 0xA7, which equals
    // REGISTERED_RX; bits 16 and up drop out as well.
    const uint32_t idBits = (m->receiverId1 >> 8) & REGISTERED_MASK;
    // Student mode is refused while there is a signal and the receiver's id is not a registered
    // one; the box goes back to the mode in force, and the rest of the method runs with that mode.
    if (v == TRAINER_STUDENT && config.hasSignal() && idBits != REGISTERED_RX) {
        v = (m->modelFlags & MODEL_HF_DOUBLE) ? int(TRAINER_DOUBLE_PATH) : int(config.trainerMode);
        modeChoice->setIndex(indexOfMode(v));
        setStatusMessage(Locale::get(MSG_UNREGISTERED_RX), UNREGISTERED_SECONDS);
    }
    updating = 0;
    applyVisibility(v);
    if (v == TRAINER_STUDENT) {
        ModelAccessGuard access;
        // Student mode works without the 900 MHz path: the enable flag and a pending pairing
        // request are both dropped, and the picture follows.
        m->radioFlags &= uint8_t(~(RADIO_RX900 | RADIO_PAIRING900));
        enable900->image = enabledImage(false);
        access.markChanged();
    }
    // With nullptr no button matches as the one pressed, so values are stored but no enable state
    // advances.
    apply(nullptr);
}

void FormTrainer::applyVisibility(int v)
{
    row(ROW_TRAINER_SWITCH)->setVisible(teacherMode(v));
    row(ROW_PAIR_SECONDARY)->setVisible(v == TRAINER_TEACHER || v == TRAINER_DOUBLE_PATH);
    row(ROW_ENABLE_900)->setVisible(v != TRAINER_STUDENT);
    // Also depends on the model flag, which buttonIndexChanged() can flip without a mode change
    // and then shows or hides this row itself.
    row(ROW_PAIR_900)->setVisible(v != TRAINER_STUDENT && (model->radioFlags & RADIO_RX900));
    row(ROW_ALARM)->setVisible(v == TRAINER_DOUBLE_PATH);
    const bool area = functionArea(v);
    // Runs to the last row, so the emulated controls follow the function area too; the 24 channel
    // row lies before it and stays as it is.
    for (int r = ROW_FUNCTIONS_GAP; r < componentCount(); ++r)
        row(r)->setVisible(area);
    const bool teacher = teacherMode(v);
    auto* header = static_cast<Row*>(row(ROW_FUNCTIONS_HEADER));
    header->children[1]->setVisible(teacher);
    header->children[2]->setVisible(teacher);
    for (int i = 0; i < functionCount; ++i) {
        auto* r = static_cast<Row*>(row(FIRST_FUNCTION_ROW + i));
        // A student sees name, bar and channel; the mix or replace text, button and percent are
        // shown to a teacher.
        r->children[COL_TEXT]->setVisible(teacher);
        r->children[COL_BUTTON]->setVisible(teacher);
        r->children[COL_BAR]->setVisible(area);
        r->children[COL_PERCENT]->setVisible(teacher);
    }
}

void FormTrainer::selectedIndexChanged(FormComponent* sender)
{
    if (!updating)
        apply(sender);
}

// Stores the whole form whatever was edited; `changed` matters only to find a pressed enable
// button.
void FormTrainer::apply(FormComponent* changed)
{
    const int v = chosenMode();
    {
        ModelAccessGuard access;
        model->setTrainerSwitch(trainerSwitchBox->item);
        applyFunctions(changed);
        applyEmulated(changed);
        if (v == TRAINER_DOUBLE_PATH)
            model->modelFlags |= MODEL_HF_DOUBLE;
        else
            model->modelFlags &= uint8_t(~MODEL_HF_DOUBLE);
        // A box without a choice has a negative index and counts as the first alarm option.
        const int alarm = alarmChoice->index < 0 ? 0 : alarmChoice->index;
        // The mask on alarm keeps its value out of the other bits of mixModeFlags.
        model->mixModeFlags = uint8_t((model->mixModeFlags & ~MIXMODE_DBL_MODE) | (alarm & MIXMODE_DBL_MODE));
        // The devices are reset only when the mode differs, so an edit of a percent or channel
        // does not trigger it.
        if (v != config.trainerMode) {
            model->resetDevices();
            config.setTrainerMode(static_cast<TrainerMode>(v));
        }
        access.markChanged();
    }
}

void FormTrainer::applyFunctions(FormComponent* changed)
{
    for (int i = 0; i < functionCount; ++i) {
        ModelFunction* f = model->getFunction(i);
        // functionCount dates from when the rows were built, so a function that has gone since
        // ends the loop.
        if (!f)
            break;
        Buttonbox* button = enableButtons[i];
        // Only the button that was just pressed advances its function; clearing `checked` keeps a
        // later apply() from advancing it again.
        if (changed == button && button->checked) {
            button->checked = 0;
            // Off -> mix -> replace -> off; a replace bit without the enable bit counts as off.
            uint8_t state = f->flags & (FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES);
            if (!(state & FUNCTION_TRAINER))
                state = FUNCTION_TRAINER;
            else if (!(state & FUNCTION_TRAINER_REPLACES))
                state = FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES;
            else
                state = 0;
            f->flags = uint8_t((f->flags & ~(FUNCTION_TRAINER | FUNCTION_TRAINER_REPLACES)) | state);
            const bool on = state & FUNCTION_TRAINER;
            modeTexts[i]->text
                = on ? Locale::get((state & FUNCTION_TRAINER_REPLACES) ? MSG_REPLACE : MSG_MIX)->text : "";
            button->image = enabledImage(on);
        }
        // Neither this cast nor the next loses anything, as the boxes run from 0 to 24 and from
        // -100 to 100.
        f->trainerChannel = int8_t(channelBoxes[i]->value);
        f->trainerValue = int8_t(percentBoxes[i]->value);
    }
}

void FormTrainer::applyEmulated(FormComponent* changed)
{
    const unsigned expected = unsigned(functionCount + EMULATED_CONTROLS);
    // The arrays must hold one entry per function and per emulated control, otherwise
    // functionCount + k would name the wrong box or none.
    if (channelBoxes.count != expected || enableButtons.count != expected)
        return;
    for (int k = 0; k < EMULATED_CONTROLS; ++k) {
        TrainerSwitch& tr = model->trSwitches[k];
        tr.channel = int8_t(channelBoxes[functionCount + k]->value);
        Buttonbox* button = enableButtons[functionCount + k];
        if (changed == button && button->checked) {
            button->checked = 0;
            tr.enable = tr.enable ? 0 : 1;
            button->image = enabledImage(tr.enable);
        }
        tr.sw = emulatedFields[k]->item;
    }
}

// ---- pairing buttons -------------------------------------------------------------------------

void FormTrainer::buttonIndexChanged(FormComponent* sender)
{
    auto* button = static_cast<Buttonbox*>(sender);
    if (!button->checked)
        return;
    button->checked = 0;
    Model* m = model;
    ModelAccessGuard access;
    // The flags and identifiers changed here are saved with the model.
    access.markChanged();
    if (button == channels24) {
        m->mixModeFlags ^= MIXMODE_24CH;
        const bool on = m->mixModeFlags & MIXMODE_24CH;
        button->image = enabledImage(on);
        if (on)
            config.set24ChanEnabled();
        else
            config.set24ChanDisabled();
    } else if (button == pair900) {
        button->image = &Images::WaitSmall;
        // For 10 timer calls the wait picture stays as set here, instead of being replaced at the
        // next call.
        pairingPause = PAIRING_PAUSE_MS;
        m->restartPairingTX900();
        FormManager::instance()->setReceiverDifferentTimeout(1000);
    } else if (button == enable900) {
        m->radioFlags ^= RADIO_RX900;
        const bool on = m->radioFlags & RADIO_RX900;
        // Switching 900 MHz off also ends a pairing request that still runs, since its row
        // disappears.
        if (!on)
            m->radioFlags &= uint8_t(~RADIO_PAIRING900);
        button->image = enabledImage(on);
        row(ROW_PAIR_900)->setVisible(on);
    } else if (button == pairPrimary || button == pairSecondary) {
        button->image = &Images::WaitSmall;
        if (button == pairPrimary) {
            m->restartPairingTX1();
        } else {
            m->restartPairingTX2();
            // Only a teacher's request gets this time limit; when the countdown reaches 0,
            // timerCallback() clears ALARM_PAIRING_RX2.
            if (chosenMode() == TRAINER_TEACHER)
                teacherCountdown = TEACHER_PAIRING_MS;
        }
        FormManager::instance()->setReceiverDifferentTimeout(1000);
        pairingPause = PAIRING_PAUSE_MS;
    }
}

// ---- timer and drawing -----------------------------------------------------------------------

bool FormTrainer::timerCallback()
{
    showContent(transmitting());
    if (pairingPause > 0)
        pairingPause = uint16_t(pairingPause > TIMER_MS ? pairingPause - TIMER_MS : 0);
    else
        refreshPairingImages();
    if (chosenMode() != TRAINER_TEACHER) {
        teacherCountdown = 0;
    } else if (teacherCountdown > 0) {
        teacherCountdown = uint16_t(teacherCountdown > TIMER_MS ? teacherCountdown - TIMER_MS : 0);
        // True on one call per countdown, as the branch is not entered again at 0.
        if (teacherCountdown == 0) {
            ModelAccessGuard access;
            model->alarmFlags &= uint8_t(~ALARM_PAIRING_RX2);
        }
    }
    return true;
}

void FormTrainer::refreshPairingImages()
{
    const bool odd = (Config::getTimestamp() & 1) != 0;
    ModelAccessGuard access;
    const bool request2 = model->alarmFlags & ALARM_PAIRING_RX2;
    // For a teacher with a running request, an actual second receiver id counts as bound, although
    // receiverId2 may still be 0.
    const bool teacherBound = request2 && chosenMode() == TRAINER_TEACHER && config.getActualRXID2() != 0;
    pairPrimary->image = pairingImage(model->alarmFlags & ALARM_PAIRING_RX1, model->receiverId1 != 0, odd);
    pairSecondary->image = pairingImage(request2, model->receiverId2 != 0 || teacherBound, odd);
    pair900->image = pairingImage(model->radioFlags & RADIO_PAIRING900, model->rxId900 != 0, odd);
}

void FormTrainer::showContent(bool shown)
{
    // printForm() and buttonClicked() both go by this flag, so drawing and keys switch together.
    contentShown = shown;
    setOnlineImage();
}

void FormTrainer::setOnlineImage()
{
    softKey(F1) = iconKey(transmitting() ? Images::Online : Images::Offline, SOFTKEY_IMAGE);
}

void FormTrainer::updateBars()
{
    const int v = chosenMode();
    if (teacherMode(v)) {
        // Channel and bar have the same index for functions and emulated controls, so one loop
        // serves both.
        for (unsigned i = 0; i < inputBars.count && i < channelBoxes.count; ++i) {
            const int ch = channelBoxes[i]->value;
            // Channels count from 1 and student inputs from 0: channel 5 reads input 4, and
            // channel 0 shows 0.
            inputBars[i]->value = ch > 0 ? Control::getStudentInput(uint8_t(ch - 1)) : 0;
        }
    } else if (v == TRAINER_STUDENT) {
        ModelAccessGuard access;
        // Cleared first, because the loops below skip rows without a channel and disabled
        // controls, which would otherwise keep their last value.
        for (unsigned i = 0; i < inputBars.count; ++i)
            inputBars[i]->value = 0;
        for (int i = 0; i < functionCount; ++i) {
            ModelFunction* f = model->getFunction(i);
            if (f && f->trainerChannel > 0)
                inputBars[i]->value = f->updateInputs();
        }
        for (int k = 0; k < EMULATED_CONTROLS && unsigned(functionCount + k) < inputBars.count; ++k) {
            TrainerSwitch& tr = model->trSwitches[k];
            if (tr.channel > 0 && tr.enable)
                inputBars[functionCount + k]->value = tr.sw.getValue();
        }
    }
}

void FormTrainer::printForm(DisplayAdapter* adapter)
{
    if (!contentShown) {
        printOffline(adapter);
        return;
    }
    updateBars();
    Form::printForm(adapter);
}

void FormTrainer::printOffline(DisplayAdapter* adapter)
{
    fillArea(adapter, COLOR_PANEL, 5);
    const Image& picture = Images::OfflineSmall;
    Current_Color = GetColor(COLOR_TEXT);
    adapter->drawBitmap(picture.data, (adapter->getClipWidth() - picture.width) / 2,
                        (adapter->getClipHeight() - picture.height) / 2, picture.width, picture.height,
                        FONT_STD, picture.bpp);
    const char* text = nullptr;
    switch (config.getModuleBlocked()) {
    case 1:
        text = "[ Tx 1 ]";
        break;
    case 2:
        text = "[ Tx 2 ]";
        break;
    case 3:
        // For blocks 3 and 4 the text needs the online state as well; for 1 and 2 it is drawn
        // either way.
        text = config.isOnline() ? "[ Tx 1 & 2 ]" : nullptr;
        break;
    case 4:
        text = config.isOnline() ? "[ Tx 900 ]" : nullptr;
        break;
    default:
        break;
    }
    if (text) {
        const DisplayAdapter::PositionOffset o = adapter->origin();
        adapter->string(o.x + OFFLINE_TEXT_X, o.y + OFFLINE_TEXT_Y, text, Font::getFont(UI_FONT_BOLD));
    }
}

// ---- keys ------------------------------------------------------------------------------------

bool FormTrainer::confirmedDisable()
{
    FormManager* manager = FormManager::instance();
    manager->addForm(
        new FormYesNo(Locale::get(MSG_DISABLE_TRANSMISSION_QUESTION), nullptr, nullptr, 0, false, 0), true);
    // The answer is read right after addForm(), so that call has to return only once the question
    // is closed; a value other than 1 counts as no.
    return manager->returnValue == 1;
}

void FormTrainer::pressF1()
{
    if (!transmitting()) {
        config.setModuleBlocked(0);
        showContent(true);
        return;
    }
    // A choice of what to block makes sense only with a second path; with one path a yes or no is
    // enough.
    const bool twoPaths = (model->modelFlags & MODEL_HF_DOUBLE) || (model->radioFlags & RADIO_RX900);
    if (!twoPaths) {
        if (confirmedDisable()) {
            config.setOnline(false);
            showContent(false);
        }
        return;
    }
    blockingChoice->setIndex(0);
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormSelectbox(blockingChoice), true);
    const int choice = blockingChoice->index;
    // The range check keeps choice - 1 within the four entries of BlockingTable; back, choice 0,
    // is no pick.
    const bool picked = manager->returnValue != 0 && choice >= 1 && choice <= 4;
    blockingChoice->setIndex(0);
    // The order counts: the table is read only for a valid pick, and the question opens last.
    if (!picked || BlockingTable[choice - 1] == 0 || !confirmedDisable())
        return;
    const uint8_t entry = BlockingTable[choice - 1];
    if (entry == TRANSMISSION_OFF)
        config.setOnline(false);
    else
        config.setModuleBlocked(entry);
    showContent(false);
}

bool FormTrainer::buttonClicked(ButtonCode code, int repeat)
{
    // While transmission is off the rows are not shown and take no keys.
    if (contentShown && Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    // Reached while the rows are hidden too, as F1 is the key that brings transmission back.
    case KEY_1:
        pressF1();
        setOnlineImage();
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}
