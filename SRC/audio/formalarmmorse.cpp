/*
 * Builds and runs the form that switches the Morse alarms as a whole and letter by letter.
 * buildMenu lays out the widgets once and ends in setValues, which fills them from config.model.
 * After that the callbacks write edits straight back between startEditing and finishEditing and
 * set the button images from the model's bits. selectedIndexChanged finds its letter through the
 * form's focusedIndex, so the order in which components are added is part of the logic. guard
 * keeps the edit callbacks quiet while setValues runs.
 */
#include "audio/formalarmmorse.h"

#include "gui/buttonbox.h"
#include "gui/fileselectbox.h"
#include "gui/font.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/utils.h"

const char* const MorseCodes[MORSE_LETTER_COUNT] = {
    ".-", "-...", "-.-.", "-..",  ".",   "..-.", "--.", "....", "..",   ".---", "-.-",  ".-..", "--",
    "-.", "---",  ".--.", "--.-", ".-.", "...",  "-",   "..-",  "...-", ".--",  "-..-", "-.--", "--..",
};

namespace {

constexpr short BUTTON_WIDTH = 106;
constexpr short GAP_HEIGHT = 8;

const Image* stateImage(bool on)
{
    return on ? &Images::ConfirmSmall : &Images::RejectSmall;
}

Label* stretchLabel(const char* text, bool rightAlign, int font)
{
    Label* label = new Label(text, rightAlign, TEXT_PADDING, Font::getFont(font));
    label->focusFlags |= FormComponent::FOCUS_STRETCH;
    return label;
}

}  // namespace

FormAlarmMorse::FormAlarmMorse()
{
    setSoftKeys(
        {iconKey(Images::PlayButton), iconKey(Images::StopButton), NO_KEY, NO_KEY, textKey(MSG_BACK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_ALARMS));
    // Must come before checkPlayKey, which reads files[]; those pointers are null until the rows
    // exist.
    buildMenu();
    checkPlayKey();
}

FormAlarmMorse::~FormAlarmMorse() = default;

void FormAlarmMorse::buildMenu()
{
    // Filled first, because the loop below hands its pointer array and count to the file boxes and
    // setValues looks the stored names up in it.
    fileList.prepare();
    Row* first = new Row();
    first->addComponent(stretchLabel(Locale::get(MSG_ENABLE_MORSE_ALARMS)->text, false, UI_FONT_REGULAR));
    enable = new Buttonbox(nullptr, &Images::RejectSmall, Font::getFont(UI_FONT_REGULAR));
    enable->onChange(this, &FormAlarmMorse::boxIndexChanged);
    first->addComponent(enable);
    addComponent(first);
    addComponent(new Spacer(1, GAP_HEIGHT));

    Row* header = new Row();
    header->addComponent(stretchLabel(Locale::get(MSG_FILE)->text, true, UI_FONT_BOLD));
    Label* enabledCaption = new Label(Locale::get(MSG_ENABLED)->text, true, 0, Font::getFont(UI_FONT_BOLD));
    enabledCaption->fixedWidth = BUTTON_WIDTH;
    header->addComponent(enabledCaption);
    header->disableFocus(true);
    addComponent(header);

    // Letter i becomes component FIRST_LETTER_ROW + i, after the switch row, the gap and the
    // header at 0 to 2. For i = 2 the caption is C "-.-.".
    for (int i = 0; i < MORSE_LETTER_COUNT; i++) {
        String caption;
        caption.append(static_cast<char>('A' + i));
        caption.append(" \"");
        caption.append(MorseCodes[i]);
        caption.append("\"");
        Row* row = new Row();
        row->addComponent(new Label(caption.text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR)));
        files[i] = new FileSelectbox(fileList.pointers.data, fileList.pointers.count,
                                     Font::getFont(UI_FONT_REGULAR));
        files[i]->focusFlags |= FOCUS_STRETCH;
        files[i]->onChange(this, &FormAlarmMorse::selectedIndexChanged);
        row->addComponent(files[i]);
        buttons[i] = new Buttonbox(nullptr, &Images::RejectSmall, Font::getFont(UI_FONT_REGULAR));
        buttons[i]->fixedWidth = BUTTON_WIDTH;
        buttons[i]->onChange(this, &FormAlarmMorse::selectedIndexChanged);
        row->addComponent(buttons[i]);
        addComponent(row);
    }
    onChange(this, &FormAlarmMorse::frameIndexChanged);  // the focus moved
    setValues();
}

void FormAlarmMorse::showLetters(bool shown)
{
    // Starts at 1 so that component 0, the main switch, stays visible and can turn the alarms on
    // again. The range is 1 to 28: the gap, the header and the 26 letters.
    for (int k = 1; k < FIRST_LETTER_ROW + MORSE_LETTER_COUNT; k++)
        getComponent(k)->setVisible(shown);
}

void FormAlarmMorse::setValues()
{
    guard = 1;
    Model& m = config.model;
    Model::startEditing();
    const bool on = (m.alarmFlags & ALARM_MORSE) != 0;
    enable->image = stateImage(on);
    for (int i = 0; i < MORSE_LETTER_COUNT; i++) {
        // Bit i belongs to letter 'A' + i, so C is bit 2.
        buttons[i]->image = stateImage((m.morseEnabled >> i) & 1);
        files[i]->setIndex(fileList.indexOf(m.morseFiles[i]));
    }
    m.finishEditing(false);
    showLetters(on);
    guard = 0;
}

void FormAlarmMorse::boxIndexChanged(FormComponent*)
{
    if (guard || !enable->checked)
        return;
    // checked signals a press and does not hold the state: it is cleared for the next press, while
    // the state lives in alarmFlags and shows as the image.
    enable->checked = 0;
    Model& m = config.model;
    Model::startEditing();
    m.alarmFlags ^= ALARM_MORSE;
    const bool on = (m.alarmFlags & ALARM_MORSE) != 0;
    m.finishEditing(true);
    enable->image = stateImage(on);
    showLetters(on);
}

void FormAlarmMorse::selectedIndexChanged(FormComponent* sender)
{
    if (guard)
        return;
    // The row comes from the focus, not from the sender. Component 5 gives letter index 2, the C;
    // positions outside the letter rows are turned away before the arrays are indexed.
    const int k = focusedIndex;
    if (k < FIRST_LETTER_ROW || k >= FIRST_LETTER_ROW + MORSE_LETTER_COUNT)
        return;
    const int i = k - FIRST_LETTER_ROW;
    Model& m = config.model;
    Model::startEditing();
    if (buttons[i]->checked) {
        buttons[i]->checked = 0;
        m.morseEnabled ^= 1u << i;
        buttons[i]->image = stateImage((m.morseEnabled >> i) & 1);
    }
    // Only the file choice writes the file, so a letter's file not among the choices survives
    // its button.
    if (sender == files[i]) {
        // Index 0 stands for no file and stores an empty name. The limit leaves the array's last
        // byte for the terminator.
        const char* name = files[i]->index > 0 ? files[i]->name(files[i]->index) : nullptr;
        copyString(m.morseFiles[i], name ? name : "", sizeof m.morseFiles[i] - 1);
    }
    m.finishEditing(true);
    checkPlayKey();
}

void FormAlarmMorse::checkPlayKey()
{
    // The range test comes first, so files[] is read only for a letter row.
    const int k = focusedIndex;
    const bool fileChosen = k >= FIRST_LETTER_ROW && k < FIRST_LETTER_ROW + MORSE_LETTER_COUNT
        && files[k - FIRST_LETTER_ROW]->index > 0;
    softKey(F1).type = fileChosen ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
}

void FormAlarmMorse::frameIndexChanged(FormComponent*)
{
    checkPlayKey();
}

bool FormAlarmMorse::timerCallback()
{
    checkPlayKey();
    return false;
}

bool FormAlarmMorse::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    // The desktop has no sound output: play and stop do nothing.
    if (code == KEY_1 || code == KEY_2)
        return true;
    return closeOnKey5OrEsc(code);
}
