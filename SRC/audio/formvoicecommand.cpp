/*
 * Fills its rows from two stores, the current model (mode, switch, enable bits) and the global
 * configuration (labels), and writes each edit back from the widget callbacks. One number ties a
 * command together: command n is bit n of the active mask, label n, and entry n - 1 of the three
 * widget vectors. focusedCommand() turns the focus position into that number for keys 3 and 4.
 * Model access is bracketed by startEditing() and finishEditing(), which gets true where the form
 * has written something. While `loading` is true the callbacks return at once.
 */
#include "audio/formvoicecommand.h"

#include "audio/formvoicecommandsettings.h"
#include "audio/formvoicerecognitiontest.h"
#include "audio/soundformparts.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/link.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "model/model_switches.h"
#include "runtime/stringcpp.h"

namespace {

constexpr uint8_t HELP_PAGE = 89;
constexpr short TAG_PADDING = 3;
constexpr short LEARN_WIDTH = 125;
// Added to the bold font's height to give the width of the "Enabled" heading, so the column grows
// with the font: a height of 20 gives 155.
constexpr short ENABLED_EXTRA_WIDTH = 135;

// The command set belongs to the configuration, not to a model, so a label edited or a command
// reset here changes for every model.
VoiceRecognitionData& commands()
{
    return config.voiceRecognition;
}

}  // namespace

// The order matters: setSoftKeys() comes before checkButtons(), which changes the types of keys 3
// and 4, and buildMenu() before setValues(), which writes into the widgets. Key 1 is given the
// address of key1Text, so later changes to that string need no new setSoftKeys() call.
FormVoiceCommand::FormVoiceCommand() : model(&config.model)
{
    setTitle(Locale::get(MSG_VOICE_COMMANDS));
    helpPage = HELP_PAGE;
    soundform::setPanel(*this, false);
    setSoftKeys({textKey(&key1Text), iconKey(Images::Graph), iconKey(Images::Delete), textKey(MSG_EDIT),
                 textKey(MSG_OK)});
    buildMenu();
    setValues();
    checkButtons();
}

// The mode texts are allocated in buildMenu() and belong to the form, not to the select box that
// shows them.
FormVoiceCommand::~FormVoiceCommand()
{
    for (String* text : modeTexts)
        delete text;
}

// The order of the components is part of the logic: the keyword link has to stay at index 2 and
// the first command row at index 5, because showByMode() and focusedCommand() work from these
// positions. A row added above the commands means changing the constants in the header too.
void FormVoiceCommand::buildMenu()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    // The position in this list is the number stored as the model's mode, and showByMode() tests
    // for 1 and 2, so the entries can't be reordered on their own.
    const LocaleMessages modes[3] = {MSG_OFF, MSG_PUSH_TO_TALK, MSG_KEYWORD};
    for (int i = 0; i < 3; ++i)
        modeTexts[i] = new String(Locale::get(modes[i])->text);
    Row* modeRow = new Row();
    modeRow->addComponent(soundform::caption(MSG_MODE, true));
    modeBox = new Selectbox(modeTexts, 3, font, true);
    modeBox->onChange(this, &FormVoiceCommand::selectedIndexChanged);
    modeRow->addComponent(modeBox);
    addComponent(modeRow);

    pttRow = new Row();
    pttRow->addComponent(soundform::caption(MSG_PUSH_TO_TALK_SWITCH, true));
    // Starts without an input; setValues() puts the model's switch in, and selectedIndexChanged()
    // writes it back.
    pttBox = new Inputbox(nullptr, font);
    pttBox->onChange(this, &FormVoiceCommand::selectedIndexChanged);
    pttRow->addComponent(pttBox);
    addComponent(pttRow);

    keywordLink = new LinkSmall(Locale::get(MSG_KEYWORD_SETTINGS)->text, false, CAPTION_PADDING, font);
    keywordLink->onChange(this, &FormVoiceCommand::linkClicked);
    addComponent(keywordLink);
    addComponent(new Spacer(-1, short(Font::getFontHeight(font) / 2)));

    Row* header = soundform::headerRow();
    header->addComponent(soundform::caption(MSG_LABEL, true, UI_FONT_BOLD));
    const Font_Enum bold = Font::getFont(UI_FONT_BOLD);
    header->addComponent(soundform::caption(MSG_ENABLED, false, UI_FONT_BOLD),
                         short(Font::getFontHeight(bold) + ENABLED_EXTRA_WIDTH));
    addComponent(header);
    for (int n = 1; n <= COMMAND_ROWS; ++n)
        addCommandRow(n);
}

// Has to be called with n rising from 1, since the widgets are appended to the three vectors and
// later found at n - 1.
void FormVoiceCommand::addCommandRow(int n)
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    Row* row = new Row();
    row->addComponent(soundform::caption(VOICECMD_NAMES[n], false, UI_FONT_BOLD, false, TAG_PADDING));
    Textbox* label = new Textbox(String(""), VoiceRecognitionData::LABEL_CHARS, font, false);
    label->focusFlags |= FormComponent::FOCUS_STRETCH;
    label->onChange(this, &FormVoiceCommand::selectedIndexChanged);
    row->addComponent(label);
    Buttonbox* enable = soundform::checkBox(false);
    enable->onChange(this, &FormVoiceCommand::btnClicked);
    row->addComponent(enable);
    String learn(Locale::get(MSG_LEARN)->text);
    learn.append(" >>");
    LinkSmall* link = new LinkSmall(learn, false, CAPTION_PADDING, font);
    link->onChange(this, &FormVoiceCommand::linkClicked);
    row->addComponent(link, LEARN_WIDTH);
    addComponent(row);
    labelBoxes.append(label);
    enableBoxes.append(enable);
    learnLinks.append(link);
}

// The switch row in push-to-talk mode, the keyword link in keyword mode, and everything from
// the spacer on while the mode is not Off.
void FormVoiceCommand::showByMode(uint8_t mode)
{
    keywordLink->setVisible(mode == 2);
    pttRow->setVisible(mode == 1);
    // Starts at the spacer, index 3. The mode row at index 0 is left alone, so it stays visible in
    // Off and the user can choose another mode.
    for (int i = KEYWORD_LINK_INDEX + 1; i < componentCount(); ++i)
        getComponent(i)->setVisible(mode != 0);
}

void FormVoiceCommand::setValues()
{
    loading = true;
    Model::startEditing();
    const VoiceRecognitionSettings& settings = model->voiceRec;
    modeBox->setIndex(settings.mode);
    pttBox->item = settings.ptt;
    for (int n = 1; n <= COMMAND_ROWS; ++n) {
        labelBoxes.data[n - 1]->text.assign(commands().labels[n]);
        // Bit n belongs to command n, so bit 0 has no row here: an active mask of 0x0A marks
        // commands 1 and 3.
        enableBoxes.data[n - 1]->image = soundform::mark((settings.active >> n) & 1u);
    }
    // Copied while the model is still held, so that the rows are shown and hidden after the edit
    // has ended.
    const uint8_t mode = settings.mode;
    model->finishEditing(false);
    showByMode(mode);
    loading = false;
}

// Only the label whose text changed is stored; the configuration is then marked changed.
void FormVoiceCommand::storeLabel(int n)
{
    const String& text = labelBoxes.data[n - 1]->text;
    if (commands().setLabel(n, text.text, text.length))
        config.dirty = true;
}

// Shared by the mode box, the switch box and all label boxes; the sender decides what is stored.
// The stored mode is read first, because the notice that commands are global appears only on a
// change from Off to another mode. That read is closed before the notice opens, so the model isn't
// held while the user reads it.
void FormVoiceCommand::selectedIndexChanged(FormComponent* component)
{
    if (loading || !component)
        return;
    Model::startEditing();
    VoiceRecognitionSettings& settings = model->voiceRec;
    const uint8_t stored = settings.mode;
    model->finishEditing(false);
    if (component == modeBox && modeBox->index != 0 && stored == 0)
        FormManager::instance()->addForm(new FormYesNo(Locale::get(MSG_VOICE_COMMANDS),
                                                       Locale::get(MSG_COMMANDS_ARE_GLOBAL),
                                                       Locale::get(MSG_CHOOSE_ENABLED_COMMANDS), 0, true, 0),
                                         true);
    // Mode and switch are stored together whichever of the two changed, so both boxes must hold
    // current values at this point.
    if (component == modeBox || component == pttBox) {
        Model::startEditing();
        settings.mode = uint8_t(modeBox->index);
        settings.ptt = pttBox->item;
        model->finishEditing(true);
    }
    for (int n = 1; n <= COMMAND_ROWS; ++n)
        if (component == labelBoxes.data[n - 1])
            storeLabel(n);
    showByMode(uint8_t(modeBox->index));
}

void FormVoiceCommand::btnClicked(FormComponent* component)
{
    if (loading || !component)
        return;
    for (int n = 1; n <= COMMAND_ROWS; ++n) {
        Buttonbox* box = enableBoxes.data[n - 1];
        if (box != component)
            continue;
        // A push button, not a toggle: left pressed, the next Enter would change nothing.
        box->checked = 0;
        Model::startEditing();
        uint32_t& active = model->voiceRec.active;
        // Flips just this command's bit: for n = 3 the mask is 8, so an active value of 2 becomes
        // 10 and the next press makes it 2 again. The mark is then taken from the new value.
        active ^= 1u << n;
        box->image = soundform::mark((active >> n) & 1u);
        model->finishEditing(true);
    }
}

void FormVoiceCommand::linkClicked(FormComponent* component)
{
    if (loading || !component)
        return;
    if (component == keywordLink) {
        openSettings(0);
        return;
    }
    for (int n = 1; n <= COMMAND_ROWS; ++n)
        if (component == learnLinks.data[n - 1])
            openSettings(n);
}

// The learning screen of command k; it may change the push-to-talk switch.
void FormVoiceCommand::openSettings(int k)
{
    FormManager::instance()->addForm(new FormVoiceCommandSettings(model, k), true);
    loading = true;
    Model::startEditing();
    // The learning screen writes the switch into the model itself. Without this reload the box
    // would keep the old switch, and the next mode change would store it over the new one.
    pttBox->item = model->voiceRec.ptt;
    model->finishEditing(false);
    loading = false;
}

// Asks before resetting command k, with an extra line naming the keyword when k is 0. The answer
// is read straight after addForm(), which relies on that call returning once the question is
// closed; any answer other than 1 leaves the command as it was.
void FormVoiceCommand::askReset(int k)
{
    FormManager* manager = FormManager::instance();
    String* line = k == 0 ? Locale::get(MSG_KEYWORD) : nullptr;
    manager->addForm(new FormYesNo(Locale::get(MSG_RESET_VOICE_COMMAND), line, nullptr, 0, false, 0), true);
    if (manager->returnValue == 1)
        commands().reset(k);
}

int FormVoiceCommand::focusedCommand()
{
    const int index = focusedIndex;
    if (index == KEYWORD_LINK_INDEX)
        return 0;
    // With five components above, index 5 gives command 1 and index 19 gives command 15; the
    // header at 4 and anything from 20 on give -1.
    if (index >= rowsAbove && index < rowsAbove + COMMAND_ROWS)
        return index - rowsAbove + 1;
    return -1;
}

void FormVoiceCommand::checkButtons()
{
    const bool onCommand = focusedCommand() >= 0;
    softKey(F3).type = onCommand ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
    softKey(F4).type = onCommand ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT;
    const int32_t recognised = config.voiceRecognition.recognised;
    // A negative number means there is no recognised command to show, so the key shows an
    // ellipsis. The highlighting of keys 3 and 4 is already set by then.
    if (recognised < 0) {
        key1Text.assign(Locale::get(MSG_ELLIPSIS)->text);
        return;
    }
    // int2string() appends, so the old text has to be cleared first; command 7 then reads "7)".
    key1Text.assign("");
    key1Text.int2string(recognised, 0, 0, '.', false);
    key1Text.append(")");
}

// Polls, so that the highlighting follows the focus and key 1 follows the recogniser without
// either having to notify the form.
bool FormVoiceCommand::timerCallback()
{
    checkButtons();
    return false;
}

// The base form gets the key first, and what it handles goes no further. Keys 3 and 4 are consumed
// even when the focus is on no command, but then do nothing. After a handled key the soft keys are
// refreshed at once instead of at the next timer tick.
bool FormVoiceCommand::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    FormManager* manager = FormManager::instance();
    const int k = focusedCommand();
    switch (code) {
    case KEY_1:
    case KEY_2:
        manager->addForm(new FormVoiceRecognitionTest(code == KEY_2), true);
        break;
    case KEY_3:
        if (k >= 0)
            askReset(k);
        break;
    case KEY_4:
        if (k >= 0)
            openSettings(k);
        break;
    default:
        return closeOnKey5OrEsc(code);
    }
    checkButtons();
    return true;
}
