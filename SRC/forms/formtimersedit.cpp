/*
 * Edits one timer of a model. The constructor copies the timer and the flight modes' names and ids
 * under a ModelAccessGuard, builds the rows from that copy, and setValues() then fills in the
 * label, times and switches. A change in a box reaches changedCallback(), where writeBack()
 * collects the state of the whole form into one Timer::setValues() call. The choice rows work
 * through KeptChoice members, so writeBack() asks those objects for the value and not the bare
 * box. timerCallback() stands apart from this and only rewrites the F1 text.
 */
#include "forms/formtimersedit.h"

#include "audio/audiomessage.h"
#include "forms/finetuning.h"
#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "gui/timebox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model_timer.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"
#include "runtime/utils.h"

#include <algorithm>

namespace {

constexpr uint8_t HELP_PAGE = 79;
constexpr short SWITCH_PADDING = 5;
constexpr short LABEL_LENGTH = 15;  // characters
// Enough for 15 characters of up to three bytes each: 15 * 3 + 1 = 46.
constexpr size_t LABEL_BYTES = 46;  // the label's slot, terminator included

Font_Enum regular()
{
    return Font::getFont(UI_FONT_REGULAR);
}

const char* text(LocaleMessages id)
{
    return Locale::get(id)->text;
}

// A box's time within the +-99 h a timer counts in; the box reaches 99:59:59, and a timer set
// beyond would jump back to 99:00:00 at its first count. The box shows what is stored.
int limitedTime(Timebox& box)
{
    const int ms = std::clamp(box.getValue(), -TIMER_LIMIT, TIMER_LIMIT);
    if (ms != box.getValue())
        box.setValue(ms);
    return ms;
}

}  // namespace

FormTimersEdit::FormTimersEdit(Model* model_, int index_)
    : model(model_ ? model_ : &config.model), index(int16_t(index_))
{
    setTitle(Locale::get(MSG_TIMER_DETAIL));
    helpPage = HELP_PAGE;
    setPanelLook(*this);
    // The key gets the address of liveTime; timerCallback() changes that string and never sets the
    // key again.
    setSoftKeys({textKey(&liveTime, SOFTKEY_TEXT), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    // Must be complete before buildRows(), which puts voiceUp.text into the list of reports.
    voiceUp.assign(text(MSG_VOICE));
    voiceUp.append(" (");
    voiceUp.append(text(MSG_UP));
    voiceUp.append(")");
    Timer timer;
    {
        ModelAccessGuard access(model);
        const Timer* stored = model->getTimer(index);
        // With no timer at this index the rows are built from a default Timer, and setValues() and
        // writeBack() return without doing anything.
        if (stored)
            timer = *stored;
        // The cap keeps k inside modeNames and modeIds, whatever count the model holds.
        modeCount = model->flightModeCount < MAX_FLIGHT_MODES ? model->flightModeCount : MAX_FLIGHT_MODES;
        for (int k = 0; k < modeCount; k++) {
            const FlightMode* mode = model->getFlightMode(k);
            // The names are copied because modeTexts keeps pointers to them after the guard has
            // ended.
            copyCut(modeNames[k], NAME_BYTES, mode ? mode->label.text : "");
            modeIds[k] = mode ? mode->id : 0;
        }
    }
    buildRows(timer);
    setValues();
    // Last step: until here changedCallback() returns at once, so filling the boxes cannot write
    // the timer back and restart it.
    building = false;
}

FormTimersEdit::~FormTimersEdit() = default;

// The row comes back without being added to the form; the caller appends its control and then
// calls addComponent().
Row* FormTimersEdit::captionRow(LocaleMessages caption, bool stretch, FormComponent* lead)
{
    Row* row = new Row();
    if (lead)
        row->addComponent(lead);
    auto* label = new Label(text(caption), false, TEXT_PADDING, regular());
    if (stretch)
        label->focusFlags |= FOCUS_STRETCH;
    row->addComponent(label);
    return row;
}

Selectbox* FormTimersEdit::addChoice(LocaleMessages caption, KeptChoice& kept, const char* const* texts,
                                     int count, int32_t value, FormComponent* lead)
{
    Row* row = captionRow(caption, true, lead);
    Selectbox* box = kept.make(texts, count, value, regular(), true);
    box->onChange(this, &FormTimersEdit::changedCallback);
    row->addComponent(box);
    addComponent(row);
    return box;
}

void FormTimersEdit::buildRows(const Timer& timer)
{
    Row* row = captionRow(MSG_LABEL, false);
    labelBox = new Textbox(String(timer.label.text), LABEL_LENGTH, regular(), false);
    labelBox->focusFlags |= FOCUS_STRETCH;
    row->addComponent(labelBox);
    addComponent(row);

    Timebox** times[] = {&initialBox, &targetBox};
    const LocaleMessages timeCaptions[] = {MSG_INITIAL_VALUE, MSG_TARGET_VALUE};
    for (int i = 0; i < 2; i++) {
        // The time box draws from its right edge over the width the caption leaves.
        row = captionRow(timeCaptions[i], false);
        *times[i] = new Timebox(true, 0, regular());
        row->addComponent(*times[i]);
        addComponent(row);
    }

    const char* types[] = {text(MSG_STANDARD), text(MSG_FREE_RUNNING), text(MSG_LAPS)};
    // timer.type packs two settings: the bits of TIMER_TYPE_MASK give the kind, the bits from
    // TIMER_REPORT_SHIFT upwards the report.
    typeBox = addChoice(MSG_TIMER_TYPE, typeChoice, types, 3, timer.type & TIMER_TYPE_MASK);
    // The order matters: updateVibrationRowVisibility() casts the position in this list straight
    // to ReportType.
    const char* reports[]
        = {text(MSG_NONE), text(MSG_BEEP_1), text(MSG_BEEP_2), text(MSG_VOICE), voiceUp.text};
    reportBox = addChoice(MSG_REPORT_TYPE, reportChoice, reports, 5, timer.type >> TIMER_REPORT_SHIFT);

    const char* vibrations[] = {text(MSG_ALLOW_ALL), text(MSG_ONLY_SOUND), text(MSG_ONLY_VIBRATION)};
    const int vib = (timer.flags & TIMER_VIB_MASK) >> TIMER_VIB_SHIFT;
    auto* tree = new Buttonbox(nullptr, &Images::TreeL, regular());
    tree->disableFocus(true);
    vibrationBox = addChoice(MSG_VIBRATION_ALARM, vibrationChoice, vibrations, 3, vib, tree);
    // addChoice() returns the box alone, so its row, which has to be hidden and shown, is fetched
    // through the parent.
    vibrationRow = static_cast<Row*>(vibrationBox->parent);

    Inputbox** switches[] = {&startBox, &resetSwitchBox};
    const LocaleMessages switchCaptions[] = {MSG_SWITCH, MSG_RESET_SWITCH};
    for (int i = 0; i < 2; i++) {
        row = captionRow(switchCaptions[i], false);
        *switches[i] = new Inputbox(nullptr, regular());
        (*switches[i])->padding = SWITCH_PADDING;
        row->addComponent(*switches[i]);
        addComponent(row);
    }

    const char* resets[] = {text(MSG_SHORT_RESET), text(MSG_LONG_RESET)};
    resetTypeBox = addChoice(MSG_RESET_TYPE, resetChoice, resets, 2, timer.getResetType());
    buildModeChoice(timer);

    for (FormComponent* box : {static_cast<FormComponent*>(labelBox), static_cast<FormComponent*>(initialBox),
                               static_cast<FormComponent*>(targetBox), static_cast<FormComponent*>(startBox),
                               static_cast<FormComponent*>(resetSwitchBox)}) {
        box->onChange(this, &FormTimersEdit::changedCallback);
    }
}

// Lists the two fixed options and then the flight modes: with 3 modes there are 5 options, and
// mode 0 is option 2.
void FormTimersEdit::buildModeChoice(const Timer& timer)
{
    modeTexts[0] = text(MSG_ALL);
    modeTexts[1] = text(MSG_ONLY_DISPLAYED);
    for (int k = 0; k < modeCount; k++)
        modeTexts[FIXED_MODE_OPTIONS + k] = modeNames[k];
    Row* row = captionRow(MSG_FLIGHT_MODES_ACTIVE, true);
    modeBox = modeChoice.make(modeTexts, FIXED_MODE_OPTIONS + modeCount, modeOptionOf(timer.modeBinding),
                              timer.modeBinding, regular(), true);
    modeBox->onChange(this, &FormTimersEdit::changedCallback);
    row->addComponent(modeBox);
    addComponent(row);
}

// The option of a flight-mode binding: 0 all, 1 only displayed, k + 2 flight mode k by its id;
// -1 for an id naming no flight mode.
int FormTimersEdit::modeOptionOf(int8_t binding) const
{
    // 0 and -1 are tested before the ids, so a mode whose id is 0, as set for a missing one, is
    // never picked here.
    if (binding == 0)
        return 0;
    if (binding == -1)
        return 1;
    for (int k = 0; k < modeCount; k++)
        if (int8_t(modeIds[k]) == binding)
            return FIXED_MODE_OPTIONS + k;
    return -1;
}

// The reverse of modeOptionOf(): with mode ids 5 and 9, option 3 gives modeIds[1], which is 9.
int8_t FormTimersEdit::modeBinding() const
{
    const int32_t option = modeChoice.value(*modeBox);
    // Must come before the lookup: a kept value is the binding itself, and as an option number it
    // could index past modeIds.
    if (modeChoice.isKeptChosen(*modeBox))
        return int8_t(option);
    if (option < FIXED_MODE_OPTIONS)
        return option == 0 ? 0 : -1;
    return int8_t(modeIds[option - FIXED_MODE_OPTIONS]);
}

void FormTimersEdit::setValues()
{
    ModelAccessGuard access(model);
    const Timer* timer = model->getTimer(index);
    if (!timer)
        return;
    labelBox->text.assign(timer->label.text);
    initialBox->setValue(timer->initTime);
    targetBox->setValue(timer->destTime);
    startBox->item = timer->startSwitch;
    resetSwitchBox->item = timer->resetSwitch;
    updateVibrationRowVisibility();
}

void FormTimersEdit::updateVibrationRowVisibility()
{
    vibrationRow->setVisible(false);
    // A kept report value is not a position in the list, so there is no ReportType to look up.
    if (reportChoice.isKeptChosen(*reportBox))
        return;
    const Vector<AudioItem>* list = config.getAudioTimerList(static_cast<ReportType>(reportBox->index));
    if (!list)
        return;
    for (unsigned i = 0; i < list->count; i++)
        if (list->data[i].vib != 0) {
            vibrationRow->setVisible(true);
            return;
        }
}

void FormTimersEdit::changedCallback(FormComponent* sender)
{
    // Without a focused row a change does not come from the user's editing and is not stored.
    if (building || focusedIndex < 0)
        return;
    writeBack(sender);
    if (sender == reportBox)
        updateVibrationRowVisibility();
}

// Ignores which box changed, since Timer::setValues() takes the settings together.
void FormTimersEdit::writeBack(FormComponent*)
{
    ModelAccessGuard access(model);
    Timer* timer = model->getTimer(index);
    if (!timer)
        return;
    char label[LABEL_BYTES];
    // Cuts the text to the buffer, so a longer entry cannot run past its 46 bytes.
    copyCut(label, sizeof label, labelBox->text.text);
    timer->setValues(String(label), limitedTime(*initialBox), limitedTime(*targetBox),
                     static_cast<TimerType>(typeChoice.value(*typeBox)),
                     static_cast<ReportType>(reportChoice.value(*reportBox)), startBox->item,
                     static_cast<ResetType>(resetChoice.value(*resetTypeBox)),
                     static_cast<VibrationReportType>(vibrationChoice.value(*vibrationBox)), modeBinding(),
                     resetSwitchBox->item);
    access.markChanged();
}

bool FormTimersEdit::buttonClicked(ButtonCode code, int repeat)
{
    return Form::buttonClicked(code, repeat) || closeOnKey5OrEsc(code);
}

bool FormTimersEdit::timerCallback()
{
    ModelAccessGuard access(model);
    const Timer* timer = model->getTimer(index);
    if (!timer)
        return false;
    RTC_t time{};
    timer->getTime(&time, -1);
    // Emptied first because the following calls add to the string; otherwise it would grow at
    // every tick.
    liveTime.assign("");
    liveTime.int2string(time.minute, 0, 2, 0, true);
    liveTime.append(":");
    liveTime.int2string(time.second, 0, 2, 0, true);
    return false;
}
