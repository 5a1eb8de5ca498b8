/*
 * Loads the alarm flag and the four input controls of a model into widgets and writes them back on
 * a change. The constructor builds the widgets first, since setValues dereferences them. One
 * callback serves them all and copies the whole set into the model, so every widget has to hold
 * the model's value before the callback may act; the updating flag covers that loading phase.
 */
#include "forms/formsensortransmitter.h"

#include "gui/font.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 60;
constexpr int16_t GAP_HEIGHT = 8;
constexpr int16_t NUMBER_WIDTH = 50;
constexpr const char* NUMBERS[FormSensorTransmitter::CONTROLS] = {"1)", "2)", "3)", "4)"};

}  // namespace

FormSensorTransmitter::FormSensorTransmitter(Model* model_) : model(model_)
{
    setTitle(Locale::get(MSG_TRANSMITTER_STATUS_INFO));
    helpPage = HELP_PAGE;
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    buildMenu();
    setValues();
}

FormSensorTransmitter::~FormSensorTransmitter()
{
}

void FormSensorTransmitter::buildMenu()
{
    const Font_Enum font = Font::getFont(0);
    Row* alarms = new Row();
    Label* caption = new Label(Locale::get(MSG_LOG_ALARMS_MESSAGES)->text, false, CAPTION_PADDING, font);
    caption->focusFlags |= FOCUS_STRETCH;
    alarms->addComponent(caption);
    logAlarms = new Selectbox(locale.noYes, 2, font, true);
    logAlarms->onChange(this, &FormSensorTransmitter::selectedIndexChanged);
    alarms->addComponent(logAlarms);
    addComponent(alarms);
    addComponent(new Spacer(-1, GAP_HEIGHT));
    addComponent(
        new Label(Locale::get(MSG_LOG_INPUT_CONTROLS)->text, false, CAPTION_PADDING, Font::getFont(1)));
    for (int i = 0; i < CONTROLS; ++i) {
        Row* row = new Row();
        row->addComponent(new Label(NUMBERS[i], true, CAPTION_PADDING, Font::getFont(1)), NUMBER_WIDTH);
        Label* control = new Label(Locale::get(MSG_CONTROL)->text, false, CAPTION_PADDING, font);
        control->focusFlags |= FOCUS_STRETCH;
        row->addComponent(control);
        controls[i] = new Inputbox(nullptr, font);
        controls[i]->onChange(this, &FormSensorTransmitter::selectedIndexChanged);
        row->addComponent(controls[i]);
        addComponent(row);
    }
}

void FormSensorTransmitter::setValues()
{
    // Should setIndex report a change, the callback would otherwise copy controls that are not
    // loaded yet over model->saveCtrl.
    updating = true;
    Model::startEditing();
    logAlarms->setIndex((model->logFlags & LOG_ALMS) ? 1 : 0);
    for (int i = 0; i < CONTROLS; ++i)
        controls[i]->item = model->saveCtrl[i];
    // Loading passes false here; selectedIndexChanged passes true because it has altered the
    // model.
    model->finishEditing(false);
    updating = false;
}

void FormSensorTransmitter::selectedIndexChanged(FormComponent*)
{
    if (updating)
        return;
    Model::startEditing();
    // Index 1 is the second entry of locale.noYes, matching setValues. Only the LOG_ALMS bit
    // changes; the other bits of logFlags stay as they are.
    if (logAlarms->index == 1)
        model->logFlags |= LOG_ALMS;
    else
        model->logFlags &= uint8_t(~LOG_ALMS);
    // All four are written whichever widget changed, so the sender is not needed.
    for (int i = 0; i < CONTROLS; ++i)
        model->saveCtrl[i] = controls[i]->item;
    model->finishEditing(true);
}

bool FormSensorTransmitter::buttonClicked(ButtonCode code, int repeat)
{
    return Form::buttonClicked(code, repeat) || closeOnKey5OrEsc(code);
}
