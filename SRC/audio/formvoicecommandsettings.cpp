/*
 * Runs the learning screen for one command: the constructor switches learning on for it and the
 * destructor switches it off, while printForm() polls the shared recognition data and draws the
 * progress below the widgets. The form keeps no copy of the learning state, so each repaint shows
 * what the recogniser has stored by then. Edits go two ways: the push-to-talk switch into the
 * model, sensitivity and volume into the global configuration. `loading` holds the callback back
 * until the widgets have their first values.
 */
#include "audio/formvoicecommandsettings.h"

#include "audio/soundformparts.h"
#include "audio/voicerecognition.h"
#include "audio/voicerecognitiondata.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/intbox32.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "model/model_switches.h"

namespace {

constexpr uint8_t HELP_PAGE = 89;
constexpr short TITLE_PADDING = 10;
constexpr int RECORD_MARK_X = 10;
constexpr int RECORD_MARK_Y = 220;
// Left edges of the sample texts, one for each template; a different SAMPLES count needs a
// matching list here.
constexpr int SAMPLE_X[VoiceRecognitionData::SAMPLES] = {40, 70, 100};
constexpr int ARROW_X = 145;
constexpr int RESULT_X = 170;
constexpr int RIGHT_MARGIN = 10;

// Both level boxes report to the same callback, which tells them apart by pointer, so the caller
// has to keep the returned box in its member.
Intbox32* percentBox(FormVoiceCommandSettings* form)
{
    Intbox32* box = new Intbox32(0, 100, 50, 1, 3, nullptr, Font::getFont(UI_FONT_REGULAR));
    box->setToAppend(Locale::get(MSG_PERCENT));
    box->onChange(form, &FormVoiceCommandSettings::selectedIndexChanged);
    return box;
}

// Places the text so that it ends RIGHT_MARGIN before the right edge: at a width of 320, a text 80
// wide starts at 320 - 10 - 80 = 230. The adapter's origin is added afterwards.
void rightAligned(DisplayAdapter* adapter, int y, const char* text)
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int x = adapter->getWidth() - RIGHT_MARGIN - Font::getTextWidth(font, text);
    adapter->string(o.x + x, o.y + y, text, font);
}

}  // namespace

// `data` points into the global configuration, so the form must not delete it. Learning is
// switched on before the menu is built, and callbacks are let through only once the boxes are
// filled, so filling them doesn't mark the configuration changed.
FormVoiceCommandSettings::FormVoiceCommandSettings(Model* m, int k)
    : model(m), command(k), data(&config.voiceRecognition)
{
    setTitle(Locale::get(MSG_VOICE_COMMANDS));
    helpPage = HELP_PAGE;
    soundform::setPanel(*this, false);
    setSoftKeys({NO_KEY, NO_KEY, iconKey(Images::Delete), NO_KEY, textKey(MSG_OK)});
    data->setLearning(true, k);
    buildMenu();
    loading = false;
}

// Counterpart of the call in the constructor; without it learning would stay on after the screen
// is closed.
FormVoiceCommandSettings::~FormVoiceCommandSettings()
{
    data->setLearning(false, -1);
}

void FormVoiceCommandSettings::buildMenu()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    String heading("[");
    // The mask keeps the index within 0..15. The keyword has no label of its own in the heading:
    // command 0 shows the translated word, the others the label from the command set.
    heading.append(VOICECMD_NAMES[command & 15]);
    heading.append("]  ");
    heading.append(command == 0 ? Locale::get(MSG_KEYWORD)->text : data->labels[command & 15]);
    addComponent(soundform::caption(heading.text, false, UI_FONT_BOLD, false, TITLE_PADDING));
    addComponent(new Spacer(-1, short(Font::getFontHeight(font))));

    Row* pttRow = new Row();
    pttRow->addComponent(soundform::caption(MSG_PUSH_TO_TALK_SWITCH, true));
    Model::startEditing();
    pttBox = new Inputbox(&model->voiceRec.ptt, font);
    model->finishEditing(false);
    pttBox->onChange(this, &FormVoiceCommandSettings::selectedIndexChanged);
    pttRow->addComponent(pttBox);
    addComponent(pttRow);

    Row* levels = new Row();
    levels->addComponent(soundform::caption(MSG_SENSITIVITY, false));
    sensBox = percentBox(this);
    sensBox->setValue(data->voiceSens, true);
    levels->addComponent(sensBox);
    levels->addComponent(soundform::caption("", true));
    levels->addComponent(soundform::caption(MSG_VOLUME, false));
    volBox = percentBox(this);
    volBox->setValue(data->voiceVol, true);
    levels->addComponent(volBox);
    addComponent(levels);
    addComponent(new Spacer(-1, short(Font::getFontHeight(font) / 2)));

    const LocaleMessages steps[4]
        = {MSG_VOICE_STEP_ASSIGN, MSG_VOICE_STEP_SPEAK, MSG_VOICE_STEP_SAVED, MSG_VOICE_STEP_REPEAT};
    // The steps are numbered from 1, so the first line starts with "1) ". They are plain
    // instructions, and disableFocus() keeps them out of the way when the user moves between the
    // boxes.
    for (int i = 0; i < 4; ++i) {
        String line;
        line.int2string(i + 1, 0, 0, '.', false);
        line.append(") ");
        line.append(Locale::get(steps[i])->text);
        Label* label = soundform::caption(line.text, false, UI_FONT_SMALL);
        label->disableFocus(true);
        addComponent(label);
    }
}

// The switch belongs to the model and is written inside an edit that marks it changed. The two
// levels belong to the command set, so they apply to all models and need the configuration's dirty
// flag instead.
void FormVoiceCommandSettings::selectedIndexChanged(FormComponent* component)
{
    if (loading || !component)
        return;
    if (component == pttBox) {
        Model::startEditing();
        model->voiceRec.ptt = pttBox->item;
        model->finishEditing(true);
    } else if (component == sensBox) {
        data->voiceSens = uint8_t(sensBox->value);
        config.dirty = true;
    } else if (component == volBox) {
        data->voiceVol = uint8_t(volBox->value);
        config.dirty = true;
    }
}

bool FormVoiceCommandSettings::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    if (code != KEY_3)
        return closeOnKey5OrEsc(code);
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormYesNo(Locale::get(MSG_RESET_VOICE_COMMAND), nullptr, nullptr, 0, false, 0),
                     true);
    // Read directly after addForm(), before another form can set it; only 1 resets the command,
    // and the learning screen stays open either way.
    if (manager->returnValue == 1)
        data->reset(command);
    return true;
}

// "<index>) <label> [<template mod 3>, <distance>]" while learning does not wait.
void FormVoiceCommandSettings::printMatch(DisplayAdapter* adapter, int y)
{
    if (data->isWaiting()) {
        rightAligned(adapter, y, Locale::get(MSG_WAITING)->text);
        return;
    }
    // One copy is range-checked and then used as the index, so the check and the label lookup see
    // the same number. A negative value or one past the last command draws nothing.
    const int32_t matched = data->lastCommand;
    if (matched < 0 || matched >= VoiceRecognitionData::COMMANDS)
        return;
    String text;
    text.int2string(matched, 0, 0, '.', false);
    text.append(") ");
    text.append(data->labels[matched]);
    text.append(" [");
    // The remainder gives a number from 0 to 2: template 14 is shown as 14 % 3 = 2. If command 4
    // matched, the line reads "4) ", its label, then " [2, " and the distance.
    text.int2string(data->lastTemplate % 3, 0, 0, '.', false);
    text.append(", ");
    text.int2string(voiceTruncated(data->lastDistance), 0, 0, '.', false);
    text.append("]");
    rightAligned(adapter, y, text.text);
}

// The three templates: "Ok" when filled, the learning one bold; while learning waits a filled
// learning sample blinks on odd seconds.
void FormVoiceCommandSettings::printSamples(DisplayAdapter* adapter, int y)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    // Both conditions are needed: when learning isn't waiting, a filled sample shows its "Ok"
    // steadily.
    const bool blinkOff = data->isWaiting() && (Config::getTimestamp() & 1u);
    bool all = true;
    for (int s = 0; s < VoiceRecognitionData::SAMPLES; ++s) {
        const bool filled = data->isFilled(command, s);
        const bool learning = s == data->learningSample;
        // Uses `filled`, not `showOk`, so the result mark on the right doesn't flicker along with
        // the blinking sample. One empty template is enough to turn it into the reject mark.
        all = all && filled;
        const bool showOk = filled && !(learning && blinkOff);
        const Font_Enum font = Font::getFont(learning ? UI_FONT_BOLD : UI_FONT_REGULAR);
        adapter->string(o.x + SAMPLE_X[s], o.y + y, Locale::get(showOk ? MSG_OK : MSG_ELLIPSIS)->text, font);
    }
    adapter->string(o.x + ARROW_X, o.y + y, "=>", Font::getFont(UI_FONT_REGULAR));
    const Image& mark = all ? Images::ConfirmBig : Images::RejectBig;
    setColor(adapter, all ? COLOR_TEXT : COLOR_ALERT);
    adapter->drawBitmap(mark.data, RESULT_X, y, mark.width, mark.height, FONT_STD, mark.bpp);
    // Puts the normal colour back, so that whatever is drawn next doesn't come out in the alert
    // colour.
    setColor(adapter, COLOR_TEXT);
}

// The base form is painted first and the status on top of it. The mark at the left appears only
// while the recogniser reports a word.
void FormVoiceCommandSettings::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    setColor(adapter, COLOR_TEXT);
    if (voiceRecognition.isWord()) {
        const Image& mark = Images::PlayButton;
        adapter->drawBitmap(mark.data, RECORD_MARK_X, RECORD_MARK_Y, mark.width, mark.height, FONT_STD,
                            mark.bpp);
    }
    printMatch(adapter, STATUS_TOP);
    // printSamples() passes the command on without the mask used for the heading, so numbers above
    // 15 are kept out here.
    if (command <= 15)
        printSamples(adapter, STATUS_TOP);
}
