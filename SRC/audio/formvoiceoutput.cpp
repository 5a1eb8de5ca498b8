/*
 * Builds the page from widgets that buildMenu creates once and setValues fills from the current
 * model's voice settings. After that the traffic runs the other way: a changed widget calls its
 * handler, which writes that one setting straight into the model between startEditing and
 * finishEditing. The building flag is true from construction until setValues ends, and the
 * handlers return while it is set. A timer tick refreshes the seconds on the first soft key, and
 * two links open the pages for sensors and single announcements with the same model pointer.
 */
#include "audio/formvoiceoutput.h"

#include "audio/formvoicesensors.h"
#include "audio/formvoicesingleoutput.h"
#include "audio/soundformparts.h"
#include "gui/formmanager.h"
#include "gui/intbox32.h"
#include "gui/link.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model_timer.h"

#include <cstdio>

namespace {

constexpr uint8_t HELP_PAGE = 90;
constexpr short SECTION_GAP = 16;
constexpr short LINK_GAP = 4;

// The box starts without a switch; setValues puts the stored one into its item later.
Inputbox* switchBox(FormVoiceOutput* form)
{
    Inputbox* box = new Inputbox(nullptr, Font::getFont(UI_FONT_REGULAR));
    box->onChange(form, &FormVoiceOutput::selectedIndexChanged);
    return box;
}

}  // namespace

FormVoiceOutput::FormVoiceOutput() : model(&config.model)
{
    setTitle(Locale::get(MSG_VOICE_OUTPUT));
    helpPage = HELP_PAGE;
    // Key 1 is handed the address of secondsText, so timerCallback only has to change the string.
    setSoftKeys({textKey(&secondsText, SOFTKEY_TEXT), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    soundform::setPanel(*this, false);
    // The widgets must exist first, because setValues dereferences them.
    buildMenu();
    setValues();
}

FormVoiceOutput::~FormVoiceOutput() = default;

void FormVoiceOutput::buildMenu()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    // "..." takes position 0, which shifts the timers by one: model timer 2 is list entry 3.
    // setValues adds this one and storeTimerChoice takes it off again.
    timerTexts.append(Locale::get(MSG_ELLIPSIS));
    Model::startEditing();
    // The loop ends at the first null timer. The pointers lead to labels inside the model, so the
    // vector must not delete them.
    for (int i = 0; Timer* timer = model->getTimer(i); ++i)
        timerTexts.append(&timer->label);
    model->finishEditing(false);

    Row* timerRow = new Row();
    timerRow->addComponent(soundform::caption(MSG_TIMER, true, UI_FONT_BOLD));
    // timerTexts has to be complete here, as the box receives its data pointer and its count.
    timerBox = new Selectbox(timerTexts.data, timerTexts.count, font, true);
    timerBox->onChange(this, &FormVoiceOutput::selectedIndexChanged);
    timerRow->addComponent(timerBox);
    timerRow->addComponent(soundform::caption(MSG_SWITCH, true));
    timerSwitchBox = switchBox(this);
    timerRow->addComponent(timerSwitchBox);
    addComponent(timerRow);

    lapRow = new Row();
    lapLabel = soundform::caption(MSG_VOICE_OUTPUT_REPORT_PREVIOUS_LAP, true);
    lapRow->addComponent(lapLabel);
    lapBox = soundform::checkBox(false);
    lapBox->onChange(this, &FormVoiceOutput::lapIndexChanged);
    lapRow->addComponent(lapBox);
    addComponent(lapRow);
    addComponent(new Spacer(-1, SECTION_GAP));
    addComponent(soundform::caption(MSG_TELEMETRY, false, UI_FONT_BOLD));

    Row* repeatRow = new Row();
    repeatRow->addComponent(soundform::caption(MSG_REPEAT_EVERY, false));
    periodBox = new Intbox32(0, PERIOD_MAX, 30, 1, 3, nullptr, font);
    periodBox->setToAppend(Locale::get(MSG_SECONDS));
    periodBox->flags |= Intbox32::FLAG_NO_ARROW;
    periodBox->onChange(this, &FormVoiceOutput::selectedIndexChanged);
    repeatRow->addComponent(periodBox);
    repeatRow->addComponent(soundform::caption(MSG_SWITCH, true));
    repeatSwitchBox = switchBox(this);
    repeatRow->addComponent(repeatSwitchBox);
    addComponent(repeatRow);

    Row* triggerRow = new Row();
    triggerRow->addComponent(soundform::caption(MSG_TRIGGER_SWITCH, false));
    triggerSwitchBox = switchBox(this);
    triggerRow->addComponent(triggerSwitchBox);
    addComponent(triggerRow);
    addComponent(new Spacer(-1, SECTION_GAP));

    String sensors(Locale::get(MSG_SENSORS_VARIABLES)->text);
    sensors.append(" >>");
    sensorsLink = new LinkSmall(sensors, false, CAPTION_PADDING, Font::getFont(UI_FONT_BOLD));
    sensorsLink->onChange(this, &FormVoiceOutput::Link1Clicked);
    addComponent(sensorsLink);
    addComponent(new Spacer(-1, LINK_GAP));
    singleLink = new LinkSmall(Locale::get(MSG_SINGLE_VOICE_ANNOUNCEMENTS)->text, false, CAPTION_PADDING,
                               Font::getFont(UI_FONT_BOLD));
    singleLink->onChange(this, &FormVoiceOutput::LinkClicked);
    addComponent(singleLink);
}

// "Report previous lap" is offered only for a lap timer.
void FormVoiceOutput::showLapRow(bool lapTimer)
{
    // The row itself stays in the form, so hiding its parts is not enough: focus is switched off
    // too, or the cursor could stop on an empty row.
    lapRow->disableFocus(!lapTimer);
    lapLabel->setVisible(lapTimer);
    lapBox->setVisible(lapTimer);
}

void FormVoiceOutput::setValues()
{
    // Keeps any change callback raised while filling from being taken for a user's edit, which
    // would write to the model and reset repeatCounter.
    building = true;
    Model::startEditing();
    VoiceConfig& voice = *model->getVoiceConfig();
    // -1 stands for no timer and becomes list entry 0, "...", through the index + 1 below.
    int index = -1;
    if (voice.timerId != 0) {
        index = model->getTimerIndexById(voice.timerId);
        if (index < 0)
            voice.timerId = 0;  // the timer is gone
    }
    timerBox->setIndex(index + 1);
    const Timer* timer = index >= 0 ? model->getTimer(index) : nullptr;
    showLapRow(timer && timer->getType() == TIMER_LAPS);
    timerSwitchBox->item = voice.timerSwitch;
    lapBox->image = soundform::mark(voice.timerPrev != 0);
    periodBox->setValue(voice.timeout, true);  // a stored period above 120 shows as 120
    repeatSwitchBox->item = voice.repeatSwitch;
    triggerSwitchBox->item = voice.trigSwitch;
    model->finishEditing(false);
    building = false;
    // Fills the soft key at once instead of after the first 200 ms tick. It opens its own editing
    // bracket, so it runs after the one above is closed.
    timerCallback();
}

// Runs inside the bracket of selectedIndexChanged. The timer's id is stored, not its position, and
// setValues looks the position up again. Entry 0 or a null timer stores id 0; entry 3 stores the
// id of getTimer(2).
void FormVoiceOutput::storeTimerChoice()
{
    VoiceConfig& voice = *model->getVoiceConfig();
    const Timer* timer = timerBox->index > 0 ? model->getTimer(timerBox->index - 1) : nullptr;
    voice.timerId = timer ? timer->id : 0;
    showLapRow(timer && timer->getType() == TIMER_LAPS);
}

// Each widget writes only its own setting; every edit starts the repeat period again.
void FormVoiceOutput::selectedIndexChanged(FormComponent* component)
{
    if (building || !component)
        return;
    Model::startEditing();
    VoiceConfig& voice = *model->getVoiceConfig();
    // The period fits its uint8_t because the box is limited to PERIOD_MAX, 120.
    if (component == timerBox)
        storeTimerChoice();
    else if (component == timerSwitchBox)
        voice.timerSwitch = timerSwitchBox->item;
    else if (component == periodBox)
        voice.timeout = uint8_t(periodBox->value);
    else if (component == repeatSwitchBox)
        voice.repeatSwitch = repeatSwitchBox->item;
    else if (component == triggerSwitchBox)
        voice.trigSwitch = triggerSwitchBox->item;
    voice.repeatCounter = 0;
    model->finishEditing(true);
}

// Toggles the stored flag and derives the image from the result, so the mark follows the model.
// Unlike selectedIndexChanged it leaves repeatCounter running.
void FormVoiceOutput::lapIndexChanged(FormComponent* component)
{
    if (building || !component)
        return;
    Model::startEditing();
    VoiceConfig& voice = *model->getVoiceConfig();
    lapBox->checked = 0;
    // Any nonzero value becomes 0, and 0 becomes 1.
    voice.timerPrev = voice.timerPrev ? 0 : 1;
    lapBox->image = soundform::mark(voice.timerPrev != 0);
    model->finishEditing(true);
}

void FormVoiceOutput::Link1Clicked(FormComponent* component)
{
    if (!building && component)
        FormManager::instance()->addForm(new FormVoiceSensors(model), true);
}

void FormVoiceOutput::LinkClicked(FormComponent* component)
{
    if (!building && component)
        FormManager::instance()->addForm(new FormVoiceSingleOutput(model), true);
}

bool FormVoiceOutput::timerCallback()
{
    Model::startEditing();
    // Only the counter is copied inside the bracket; formatting needs no model access.
    const int32_t elapsed = model->getVoiceConfig()->repeatCounter;
    model->finishEditing(false);
    // Large enough for any int32_t divided by 1000: at most seven digits, a sign and the
    // terminator. A counter of 12345 gives " 12", padded to three places.
    char text[16];
    std::snprintf(text, sizeof text, "%3d", int(elapsed / 1000));
    secondsText.assign(text);
    return true;
}

bool FormVoiceOutput::buttonClicked(ButtonCode code, int repeat)
{
    // The base form gets the key first; closing is tried only if it did not consume it.
    return Form::buttonClicked(code, repeat) || closeOnKey5OrEsc(code);
}
