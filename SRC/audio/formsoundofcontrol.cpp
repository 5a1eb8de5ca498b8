/*
 * Builds a row of three widgets for each control sound slot of the model and copies values both
 * ways. setValues reads all slots into the widgets, while selectedIndexChanged finds the slot of
 * the changed widget and writes that one field back. The two share the updating flag, which is
 * raised during filling so that the change callbacks return at once. Mode texts and sound list
 * have to be ready before the rows are added, because the boxes are built from them.
 */
#include "audio/formsoundofcontrol.h"

#include "audio/soundformparts.h"
#include "gui/fileselectbox.h"
#include "gui/frame.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/inputbox.h"

namespace {

constexpr uint8_t HELP_PAGE = 69;
constexpr short CONTROL_WIDTH = 72;
constexpr short MODE_WIDTH = 168;
constexpr short HEADER_WIDTH = 120;
constexpr short HEADER_PADDING = 20;

// Key and position are the same number, so a stored kind also picks its label: kind 2 is
// MSG_VOICE, which is MODE_VOICE.
constexpr uint16_t MODE_KEYS[4] = {0, 1, 2, 3};
constexpr LocaleMessages MODE_LABELS[4] = {MSG_NONE, MSG_CENTER_BEEP, MSG_VOICE, MSG_VIBRATION_ALARM};

}  // namespace

FormSoundOfControl::FormSoundOfControl() : model(&config.model)
{
    setTitle(Locale::get(MSG_SOUND_OF_PROP_CONTROLS));
    helpPage = HELP_PAGE;
    soundform::setPanel(*this, true);  // the list scrolls under its header
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    Row* header = soundform::headerRow();
    header->addComponent(soundform::caption(MSG_CONTROL, false, UI_FONT_BOLD), HEADER_WIDTH);
    header->addComponent(soundform::caption(MSG_MODE, false, UI_FONT_BOLD, true, HEADER_PADDING),
                         HEADER_WIDTH);
    header->addComponent(soundform::caption(MSG_FILE, true, UI_FONT_BOLD, true, HEADER_PADDING));
    addComponent(header);
    list = new Frame(-1, LIST_PADDING, true, false);
    addComponent(list);
    for (int i = 0; i < 4; ++i)
        modeTexts[i] = Locale::get(MODE_LABELS[i])->text;
    // addRow hands the data pointer and count of this list to each file box, so it is prepared
    // before the first row.
    sounds.prepare();
    for (int slot = 0; slot < SLOTS; ++slot)
        addRow(slot);
    setValues();
}

FormSoundOfControl::~FormSoundOfControl() = default;

void FormSoundOfControl::addRow(int slot)
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    controlBoxes[slot] = new Inputbox(nullptr, font);
    modeBoxes[slot] = new KeyValueSelectbox(modeTexts, 4, font, true);
    modeBoxes[slot]->keys = MODE_KEYS;
    modeBoxes[slot]->picker = 1;
    fileBoxes[slot] = new FileSelectbox(sounds.pointers.data, sounds.pointers.count, font);
    Row* row = new Row();
    row->addComponent(controlBoxes[slot], CONTROL_WIDTH);
    row->addComponent(modeBoxes[slot], MODE_WIDTH);
    // The first two columns take 72 + 168 = 240 of the row; the file box has no fixed width and
    // stretches over the rest.
    fileBoxes[slot]->focusFlags |= FOCUS_STRETCH;
    row->addComponent(fileBoxes[slot]);
    // One handler serves all three widgets and tells them apart by comparing pointers.
    for (FormComponent* widget :
         {static_cast<FormComponent*>(controlBoxes[slot]), static_cast<FormComponent*>(modeBoxes[slot]),
          static_cast<FormComponent*>(fileBoxes[slot])})
        widget->onChange(this, &FormSoundOfControl::selectedIndexChanged);
    list->addComponent(row);
}

void FormSoundOfControl::setValues()
{
    updating = true;
    Model::startEditing();
    for (int slot = 0; slot < SLOTS; ++slot) {
        const SoundOfControl& s = model->ctrlSound[slot];
        controlBoxes[slot]->item = s.control;
        modeBoxes[slot]->setValue(short(s.kind));
        fileBoxes[slot]->setIndex(sounds.indexOf(s.file));
        fileBoxes[slot]->setVisible(s.kind == MODE_VOICE);
    }
    model->finishEditing(false);
    updating = false;
}

// Each widget writes only its own field; hiding the file choice keeps the stored file.
void FormSoundOfControl::selectedIndexChanged(FormComponent* component)
{
    if (updating)
        return;
    // A widget belongs to exactly one slot, so the loop stores the first match and returns; an
    // unknown component changes nothing.
    for (int slot = 0; slot < SLOTS; ++slot) {
        if (component != controlBoxes[slot] && component != modeBoxes[slot] && component != fileBoxes[slot])
            continue;
        Model::startEditing();
        SoundOfControl& s = model->ctrlSound[slot];
        if (component == controlBoxes[slot])
            s.control = controlBoxes[slot]->item;
        else if (component == modeBoxes[slot])
            s.kind = modeBoxes[slot]->selectedValue();
        else
            soundform::storeFileChoice(s.file, *fileBoxes[slot]);
        // s.kind already holds the new choice here, so picking mode 2 shows the file box at once
        // and leaving it hides the box.
        fileBoxes[slot]->setVisible(s.kind == MODE_VOICE);
        model->finishEditing(true);
        return;
    }
}

bool FormSoundOfControl::buttonClicked(ButtonCode code, int repeat)
{
    // The base class goes first: a key it handles, Esc included, does not reach the close check.
    return Form::buttonClicked(code, repeat) || closeOnKey5OrEsc(code);
}
