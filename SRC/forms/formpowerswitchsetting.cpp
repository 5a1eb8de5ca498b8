/*
 * Edits the remote power switch settings of the current model and runs the pairing. User changes
 * arrive through one change handler that sorts them by widget; the writes happen between
 * startEditing and finishEditing, and the toggles then reload the widgets through setValues. The
 * updating flag keeps that reload from being taken for user input. A timer tick refreshes what
 * changes by itself, and follows a pairing through two pieces of state: pairingCountdown here and
 * the ALARM_PAIRING_RCSWITCH flag in the model.
 */
#include "forms/formpowerswitchsetting.h"

#include "audio/audiomessage.h"
#include "gui/buttonbox.h"
#include "gui/fileselectbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/statusline.h"
#include "runtime/utils.h"

#include <cstdio>

namespace {

constexpr uint8_t HELP_PAGE = 55;
constexpr int16_t GAP_HEIGHT = 8;
constexpr int SEARCHING_SECONDS = 5;
// The window starts at 5000 and loses 100 a tick: the tenth tick leaves 4000, still above this
// limit, and the eleventh leaves 3900, so the wait icon stands for about a second before the real
// state shows.
constexpr int16_t FIRST_SECOND_LEFT = 3999;  // the pair button keeps its wait icon above this
constexpr short BIND_PAUSE_MS = 500;
constexpr uint8_t POWER_KNOWN = 0x80;  // bits of rxPowerStatus
constexpr uint8_t POWER_ON = 0x01;
constexpr size_t SOUND_NAME_CHARS = 14;

Buttonbox* pushButton(FormPowerSwitchSetting* form)
{
    Buttonbox* button = new Buttonbox(nullptr, &Images::RejectSmall, Font::getFont(0));
    button->onChange(form, &FormPowerSwitchSetting::selectedIndexChanged);
    return button;
}

Label* caption(LocaleMessages id, bool stretch, uint8_t font = 0)
{
    Label* label = new Label(Locale::get(id)->text, false, CAPTION_PADDING, Font::getFont(font));
    if (stretch)
        label->focusFlags |= FormComponent::FOCUS_STRETCH;
    return label;
}

Row* captionRow(LocaleMessages id, FormComponent* widget)
{
    Row* row = new Row();
    row->addComponent(caption(id, true));
    row->addComponent(widget);
    return row;
}

const Image* mark(bool on)
{
    return on ? &Images::ConfirmSmall : &Images::RejectSmall;
}

}  // namespace

FormPowerSwitchSetting::FormPowerSwitchSetting() : model(&config.model)
{
    setTitle(Locale::get(MSG_RELLIX));
    helpPage = HELP_PAGE;
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    // The file boxes made in buildMenu take the pointers and the count of this list, so it has to
    // be filled first.
    sounds.prepare();
    buildMenu();
    setValues();
    // One tick run by hand, so that the id, the indicator and the pair icon are right before the
    // first timer call.
    timerCallback();
}

FormPowerSwitchSetting::~FormPowerSwitchSetting()
{
    // Leaving gives up a pairing still searching.
    Model::startEditing();
    // Without a pairing in progress the status line is left alone, as its message may belong to
    // something else.
    if (model->alarmFlags & ALARM_PAIRING_RCSWITCH)
        StatusLine::clearStatusMessage();
    model->alarmFlags &= uint8_t(~ALARM_PAIRING_RCSWITCH);
    model->finishEditing(false);
}

bool FormPowerSwitchSetting::enabled() const
{
    return (model->alarmFlags & ALARM_RCSWITCH_ENABLED) != 0;
}

void FormPowerSwitchSetting::buildMenu()
{
    const Font_Enum font = Font::getFont(0);
    // This row must stay the first component: setValues hides everything after index 0, and the
    // enable button has to remain reachable while the feature is off.
    Row* first = new Row();
    first->addComponent(caption(MSG_ENABLED, false, 1));
    idLabel = new Label("", false, CAPTION_PADDING, font);
    idLabel->focusFlags |= FOCUS_STRETCH;
    first->addComponent(idLabel);
    enableButton = pushButton(this);
    first->addComponent(enableButton);
    addComponent(first);
    addComponent(new Spacer(-1, GAP_HEIGHT));

    pairButton = pushButton(this);
    addComponent(captionRow(MSG_PAIR_RELLIX, pairButton));
    switchBox = new Inputbox(nullptr, font);
    switchBox->onChange(this, &FormPowerSwitchSetting::selectedIndexChanged);
    Row* switchRow = new Row();
    switchRow->addComponent(caption(MSG_TRANSMITTER_CONTROL_SWITCH, false));
    switchRow->addComponent(switchBox);
    addComponent(switchRow);
    polarityButton = pushButton(this);
    addComponent(captionRow(MSG_INVERTED_POLARITY, polarityButton));
    onFileBox = new FileSelectbox(sounds.pointers.data, sounds.pointers.count, font);
    offFileBox = new FileSelectbox(sounds.pointers.data, sounds.pointers.count, font);
    for (FileSelectbox* box : {onFileBox, offFileBox}) {
        box->onChange(this, &FormPowerSwitchSetting::selectedIndexChanged);
    }
    Row* onRow = new Row();
    onRow->addComponent(caption(MSG_AUDIO_SWITCHED_ON, false));
    onRow->addComponent(onFileBox);
    addComponent(onRow);
    Row* offRow = new Row();
    offRow->addComponent(caption(MSG_AUDIO_SWITCHED_OFF, false));
    offRow->addComponent(offFileBox);
    addComponent(offRow);
}

// A stored name found without regard to case in the sorted list; entry 0 ("...") when missing.
void FormPowerSwitchSetting::selectFile(FileSelectbox* box, const char* name)
{
    box->setIndex(sounds.indexOf(name));
}

void FormPowerSwitchSetting::setValues()
{
    updating = true;
    Model::startEditing();
    const bool on = enabled();
    for (int i = 1; i < componentCount(); ++i)
        getComponent(i)->setVisible(on);
    enableButton->image = mark(on);
    switchBox->item = model->rcSwitch;
    polarityButton->image = mark((model->powerSwitchFlags & POWER_RCSWITCH_OPTION) != 0);
    selectFile(onFileBox, model->rcSwitchText1);
    selectFile(offFileBox, model->rcSwitchText2);
    model->finishEditing(false);
    updating = false;
}

void FormPowerSwitchSetting::selectedIndexChanged(FormComponent* component)
{
    if (!updating)
        changed(component);
}

void FormPowerSwitchSetting::changed(FormComponent* component)
{
    if (component == enableButton)
        toggleEnabled();
    else if (component == pairButton)
        startPairing();
    else if (component == polarityButton)
        togglePolarity();
    else
        storeSwitchAndSounds(component);
}

// "Apply changes?", asked outside the model access.
bool FormPowerSwitchSetting::confirmed()
{
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormYesNo(Locale::get(MSG_APPLY_CHANGES), nullptr, nullptr, 0, false, 0), true);
    return manager->returnValue != 0;
}

void FormPowerSwitchSetting::toggleEnabled()
{
    // The button serves as a trigger: its checked state is dropped and the picture alone shows the
    // setting.
    enableButton->checked = 0;
    // Switching off forgets the pairing, so it asks first; switching on does not.
    if (enabled() && !confirmed())
        return;
    Model::startEditing();
    if (enabled()) {
        model->alarmFlags &= uint8_t(~ALARM_RCSWITCH_ENABLED);
        // With the id back at 0, setPairImage shows the model as unpaired when the feature is
        // enabled again.
        model->rcSwitchId = 0;
        model->rcSwitchChannel = 0;
        model->powerSwitchFlags &= uint8_t(~POWER_RCSWITCH_OPTION);
        model->rcSwitch.reset();
    } else {
        model->alarmFlags |= ALARM_RCSWITCH_ENABLED;
    }
    model->finishEditing(true);
    setValues();
}

// Starts a search of 50 ticks (5000 ms at 100 ms each) and returns at once; timerCallback then
// follows it and decides when it is over.
void FormPowerSwitchSetting::startPairing()
{
    pairButton->checked = 0;
    pairButton->image = &Images::WaitSmall;
    pairButton->setVisible(true);
    Model::startEditing();
    model->restartPairingTX3();
    FormManager::instance()->setReceiverDifferentTimeout(BIND_PAUSE_MS);
    model->finishEditing(false);
    pairingCountdown = PAIRING_WINDOW_MS;
    setStatusMessage(Locale::get(MSG_SEARCHING), SEARCHING_SECONDS);
}

void FormPowerSwitchSetting::togglePolarity()
{
    polarityButton->checked = 0;
    if (!confirmed())
        return;
    Model::startEditing();
    model->powerSwitchFlags ^= POWER_RCSWITCH_OPTION;
    model->finishEditing(true);
    setValues();
}

// Only the box the user chose in writes its name: a stored name the list lacks shows as "..."
// and would otherwise be lost with every other edit.
void FormPowerSwitchSetting::storeSwitchAndSounds(FormComponent* changed)
{
    Model::startEditing();
    model->rcSwitch = switchBox->item;
    // Index 0 is the placeholder line, so picking it clears the stored name instead of storing the
    // dots.
    if (changed == onFileBox)
        copyString(model->rcSwitchText1, onFileBox->index > 0 ? onFileBox->selectedValue() : "",
                   SOUND_NAME_CHARS);
    if (changed == offFileBox)
        copyString(model->rcSwitchText2, offFileBox->index > 0 ? offFileBox->selectedValue() : "",
                   SOUND_NAME_CHARS);
    model->finishEditing(true);
}

void FormPowerSwitchSetting::setIndicator()
{
    // Loaded once so that both bit tests see the same value: 0x81 gives the on icon, 0x80 the off
    // icon, and without the 0x80 bit the key stays empty whatever the low bit says.
    const uint8_t status = rxPowerStatus.load(std::memory_order_relaxed);
    if ((status & POWER_KNOWN) && enabled())
        softKey(F1) = iconKey((status & POWER_ON) ? Images::SwOn2 : Images::SwOff2);
    else
        softKey(F1).type = SOFTKEY_EMPTY;
}

void FormPowerSwitchSetting::setPairImage()
{
    const bool paired = model->rcSwitchId != 0;
    // A stored id wins over a running search and gives the steady confirm mark. With no id, a
    // search alternates two pictures on odd and even timestamps, and without a search the reject
    // mark shows.
    if (paired || !(model->alarmFlags & ALARM_PAIRING_RCSWITCH))
        pairButton->image = mark(paired);
    else
        pairButton->image = Config::getTimestamp() % 2 ? &Images::ConfirmSmall : &Images::WaitSmall;
}

bool FormPowerSwitchSetting::timerCallback()
{
    Model::startEditing();
    setIndicator();
    if (enabled()) {
        char id[24];
        // The low 16 bits come first: an id of 0x00020001 prints 1 and then 2, each padded to five
        // places. Even two halves of 65535 make only 15 characters, which fit the buffer.
        std::snprintf(id, sizeof id, "ID: %5u:%5u", unsigned(model->rcSwitchId & 0xFFFF),
                      unsigned(model->rcSwitchId >> 16));
        idLabel->text.assign(id);
    } else {
        idLabel->text.assign("");
    }
    // A search ends in one of two ways. When the count reaches zero, as it does on the tick that
    // starts with 100 ms left, clearing the flag gives the search up. When the flag is already
    // gone with time left, the search ended early and its message is withdrawn.
    if (pairingCountdown > 0) {
        pairingCountdown = int16_t(pairingCountdown - TIMEOUT_MS);
        if (pairingCountdown <= 0) {
            pairingCountdown = 0;
            model->alarmFlags &= uint8_t(~ALARM_PAIRING_RCSWITCH);
        } else if (!(model->alarmFlags & ALARM_PAIRING_RCSWITCH)) {
            StatusLine::clearStatusMessage();
        }
    }
    // Also true at 0, so the icon keeps following the model when no search is running.
    if (pairingCountdown <= FIRST_SECOND_LEFT)
        setPairImage();
    model->finishEditing(false);
    return true;
}

bool FormPowerSwitchSetting::buttonClicked(ButtonCode code, int repeat)
{
    // The widgets get the key first; it can close the screen only when none of them took it.
    return Form::buttonClicked(code, repeat) || closeOnKey5OrEsc(code);
}
