/*
 * Edits where one device command takes its value from: a control, an output channel or a constant.
 * setValues copies the command into the widgets, and each change is written straight back by one
 * of two handlers, so there is no separate save or cancel. The command is looked up by its index
 * at each access between startEditing and finishEditing; if it is gone, nothing is written.
 * checkButtons offers the modes that the command's flags allow and shows the one source row that
 * belongs to the chosen mode.
 */
#include "telemetry/forminputdeviceboxedit.h"

#include <cstdio>

#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "model/outputlabels.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "telemetry/devicestruct.h"

namespace {

constexpr short TOP_GAP = 4;
constexpr short DEVICE_GAP = 8;
// The value is stored as int8_t, so the limit has to stay within 127 for the cast in
// selectedIndexChanged to keep it.
constexpr int CONSTANT_LIMIT = 125;  // percent

// These numbers are at once the stored inputType and the positions in modeOptions, so the order of
// the modes array in the constructor must match them.
enum : uint8_t { MODE_CONTROL = 0, MODE_CHANNEL = 1, MODE_CONSTANT = 2 };

// The entry of a stored value, or none when the list lacks it (a channel past the 16 outputs, a
// source kind without a source): the box then shows what is stored, not its first entry.
void showIndex(Selectbox* box, int index)
{
    // Clearing first matters when setIndex refuses the index: otherwise the entry chosen before
    // would remain.
    box->setIndex(-1);
    box->setIndex(index);
}

}  // namespace

FormInputDeviceboxEdit::FormInputDeviceboxEdit(Model* model_, int index_) : model(model_), index(index_)
{
    const Font_Enum regular = Font::getFont(UI_FONT_REGULAR);
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_COMMAND_OVERVIEW));
    frameStyle = Frame::STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);

    addComponent(new Spacer(1, TOP_GAP));
    Model::startEditing();
    if (const DeviceControlCommand* c = model->getDeviceCommand(index)) {
        addDeviceLine(*c);
        titleText.assign(c->text.text);
        setTitle(&titleText);
        enableSwitch = (c->flags & COMMAND_ENABLE_SWITCH) != 0;
        proportional = (c->flags & COMMAND_PROPORTIONAL) != 0;
    }
    model->finishEditing(false);
    addComponent(new Spacer(1, DEVICE_GAP));

    const LocaleMessages modes[MODE_COUNT] = {MSG_CONTROL, MSG_CHANNEL, MSG_CURVE_CONSTANT};
    for (int i = 0; i < MODE_COUNT; i++)
        modeOptions[i] = Locale::get(modes[i]);
    modeBox = new Selectbox(modeOptions, MODE_COUNT, regular, true);
    modeBox->picker = 1;
    modeBox->onChange(this, &FormInputDeviceboxEdit::frameIndexChanged);
    modeRow = captioned(MSG_MODE, modeBox);

    controlBox = new Inputbox(nullptr, regular);
    controlBox->onChange(this, &FormInputDeviceboxEdit::selectedIndexChanged);
    controlRow = captioned(MSG_CONTROL, controlBox);

    buildChannelOptions();
    channelBox = new Selectbox(channelOptions, channelCount, regular, true);
    channelBox->picker = 1;
    channelBox->onChange(this, &FormInputDeviceboxEdit::selectedIndexChanged);
    channelRow = captioned(MSG_CHANNEL, channelBox);

    valueBox = new Intbox32(-CONSTANT_LIMIT, CONSTANT_LIMIT, 0, 1, 4, Locale::get(MSG_PERCENT), regular);
    valueBox->onChange(this, &FormInputDeviceboxEdit::selectedIndexChanged);
    valueRow = captioned(MSG_VALUE, valueBox);

    // The order counts: checkButtons reads the mode that setValues has put into modeBox.
    setValues();
    checkButtons();
}

FormInputDeviceboxEdit::~FormInputDeviceboxEdit() = default;

// The device's name (nothing when it is not listed) and its id as "low:high".
void FormInputDeviceboxEdit::addDeviceLine(const DeviceControlCommand& c)
{
    deviceLine.clear();
    if (const Device* d = model->getDeviceStruct()->getDeviceById(c.deviceId))
        appendDeviceName(deviceLine, *d);
    char id[32];
    // The low half comes first: 0x00020001 prints as 1:2, each number padded to five places. A
    // half is at most 65535, so five digits suffice.
    std::snprintf(id, sizeof id, " [ %5u:%5u ]", unsigned(c.deviceId & 0xFFFF), unsigned(c.deviceId >> 16));
    deviceLine.append(id);
    addComponent(new Label(deviceLine.text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
}

// Adds the row to the form at once, so the order of the calls is the order on screen. The row is
// returned for checkButtons to show or hide.
Row* FormInputDeviceboxEdit::captioned(LocaleMessages caption, FormComponent* widget)
{
    Row* row = new Row();
    auto* label = new Label(Locale::get(caption)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR));
    label->focusFlags |= FOCUS_STRETCH;
    row->addComponent(label);
    row->addComponent(widget);
    addComponent(row);
    return row;
}

// "..." for no channel, then the transmitter's outputs by the functions that drive them.
void FormInputDeviceboxEdit::buildChannelOptions()
{
    int outputs = config.channelCount;
    if (!(model->mixModeFlags & MIXMODE_24CH) && outputs > CHANNELS_WITHOUT_24CH)
        outputs = CHANNELS_WITHOUT_24CH;
    // One option is taken by the "..." entry, which leaves CHANNEL_OPTIONS - 1 for outputs and
    // keeps the index i + 1 below inside channelTexts.
    if (outputs > CHANNEL_OPTIONS - 1)
        outputs = CHANNEL_OPTIONS - 1;
    channelTexts[0].assign(*Locale::get(MSG_ELLIPSIS));
    for (int i = 0; i < outputs; i++) {
        const ModelServo* servo = model->getServo(i);
        // Entry 0 means no channel, so output i sits at i + 1, and the stored channel uses the
        // same numbering: a value of 3 is the output with index 2. An output without a servo
        // passes -1 as its code.
        setServoLabel(model, servo ? servo->servoCode : -1, i, &channelTexts[i + 1]);
    }
    channelCount = outputs + 1;
    for (int i = 0; i < channelCount; i++)
        channelOptions[i] = &channelTexts[i];
}

void FormInputDeviceboxEdit::setValues()
{
    // Setting a box may call its change handler, which writes all source fields together. The flag
    // stops that from storing the contents of boxes not filled yet over the command.
    updating = true;
    Model::startEditing();
    if (const DeviceControlCommand* c = model->getDeviceCommand(index)) {
        controlBox->item = c->control;
        valueBox->setValue(c->constant, true);
        showIndex(channelBox, c->channel);
        showIndex(modeBox, c->inputType);
    }
    model->finishEditing(false);
    updating = false;
}

// The modes the command can use, and the one source row of the chosen mode.
void FormInputDeviceboxEdit::checkButtons()
{
    const bool all = enableSwitch && proportional;
    // The mode is remembered across setOptions and set again after it. The number of options is 0
    // without the switch flag, 1 (control) with that flag alone, and MODE_COUNT with both flags.
    const int16_t mode = modeBox->index;
    modeBox->setOptions(modeOptions, !enableSwitch ? 0 : all ? MODE_COUNT : 1);
    modeBox->setIndex(mode);
    modeRow->disableFocus(!all);
    const int shown = modeBox->index;
    // A command without the proportional flag shows the control row whatever mode is stored, since
    // it has no other source to choose.
    controlRow->setVisible(enableSwitch && (!all || shown == MODE_CONTROL));
    channelRow->setVisible(all && shown == MODE_CHANNEL);
    valueRow->setVisible(all && shown == MODE_CONSTANT);
    // The row that had the focus may just have been hidden; in that case the first row that
    // accepts the focus gets it.
    FormComponent* focused = getComponent(focusedIndex);
    if (focused && focused->isSelectable())
        return;
    for (int r = 0; r < componentCount(); r++)
        if (setFocus(true, r))
            return;
}

void FormInputDeviceboxEdit::selectedIndexChanged(FormComponent*)
{
    if (updating)
        return;
    Model::startEditing();
    DeviceControlCommand* c = model->getDeviceCommand(index);
    if (c) {
        SwitchItem control = controlBox->item;
        // A command that is not proportional must not store a proportional control, so both flags
        // are removed from the copy before it is written.
        if (!(c->flags & COMMAND_PROPORTIONAL))
            control.flags &= uint8_t(~(SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED));
        c->control = control;
        c->constant = int8_t(valueBox->value);
        if (channelBox->index >= 0)  // else the list cannot show the channel: it stays
            c->channel = uint8_t(channelBox->index);
    }
    // The argument is true only if the command was found and written to.
    model->finishEditing(c != nullptr);
}

void FormInputDeviceboxEdit::frameIndexChanged(FormComponent*)
{
    if (updating)
        return;
    Model::startEditing();
    DeviceControlCommand* c = model->getDeviceCommand(index);
    if (c && modeBox->index >= 0)
        c->inputType = uint8_t(modeBox->index);
    model->finishEditing(c != nullptr);
    // The new mode needs a different source row, so visibility and focus are worked out again once
    // the mode is stored.
    checkButtons();
}

bool FormInputDeviceboxEdit::buttonClicked(ButtonCode code, int repeat)
{
    // Closing needs no save, because each change has already been written to the model.
    return Form::buttonClicked(code, repeat) || closeOnKey5OrEsc(code);
}
