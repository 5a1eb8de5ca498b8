/*
 * Edits the model's event sounds as a scrolling list with four widgets per row. Position i means
 * the same sound in the list frame, in rows and in the model; for that reason the header is added
 * to the form and not to the list. buildMenu copies the sounds out of the model and makes the rows
 * from the copies, and add and remove change the model first and then call it.
 * selectedIndexChanged carries widget edits the other way.
 */
#include "audio/formeventsound.h"

#include "audio/soundformparts.h"
#include "gui/fileselectbox.h"
#include "gui/frame.h"
#include "gui/intbox32.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/inputbox.h"

namespace {

constexpr uint8_t HELP_PAGE = 68;
constexpr short SWITCH_WIDTH = 91;
constexpr short DELAY_WIDTH = 101;
constexpr short REPEAT_WIDTH = 91;
constexpr int DELAY_MAX = 250;  // tenths of a second

}  // namespace

// What a row shows of one event sound, copied inside the model access.
struct EventSoundView {
    SwitchItem sw;
    // Room for 14 characters and the terminator.
    char file[15];
    uint8_t delay;
    uint8_t repeat;
};

FormEventSound::FormEventSound() : model(&config.model)
{
    setTitle(Locale::get(MSG_SOUNDS_ON_EVENT));
    helpPage = HELP_PAGE;
    soundform::setPanel(*this, true);  // the list scrolls under its header
    setSoftKeys({iconKey(Images::PlayButton), iconKey(Images::StopButton), iconKey(Images::Add),
                 iconKey(Images::Delete), textKey(MSG_OK)});
    // Set before buildMenu, because addRow hands this array to the repeat boxes.
    repeatTexts[0] = Locale::get(MSG_NO)->text;
    repeatTexts[1] = Locale::get(MSG_YES)->text;
    Row* header = soundform::headerRow();
    header->addComponent(soundform::caption(MSG_SWITCH, false, UI_FONT_BOLD), SWITCH_WIDTH);
    header->addComponent(soundform::caption(MSG_FILE, true, UI_FONT_BOLD, true));
    header->addComponent(soundform::caption(MSG_DELAY, false, UI_FONT_BOLD, true), DELAY_WIDTH);
    header->addComponent(soundform::caption(MSG_REPEAT, false, UI_FONT_BOLD, true), REPEAT_WIDTH);
    addComponent(header);
    list = new Frame(-1, LIST_PADDING, true, false);
    list->onChange(this, &FormEventSound::frameIndexChanged);
    addComponent(list);
    buildMenu();
}

FormEventSound::~FormEventSound() = default;

void FormEventSound::addRow(const EventSoundView& sound)
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    // buildMenu keeps rowCount below MAX_ROWS, so the slot exists.
    RowWidgets& w = rows[rowCount++];
    SwitchItem sw = sound.sw;
    w.sw = new Inputbox(&sw, font);
    w.file = new FileSelectbox(sounds.pointers.data, sounds.pointers.count, font);
    w.file->setIndex(sounds.indexOf(sound.file));
    // Counted in tenths: 25 is 2.5 seconds and the maximum of 250 is 25.0. The maximum also fits
    // the uint8_t the value is stored in.
    w.delay = new Intbox32(0, DELAY_MAX, 0, 1, 4, nullptr, font);
    w.delay->setDecimals(1);
    w.delay->setToAppend(Locale::get(MSG_SECONDS));
    w.delay->setValue(sound.delay, true);
    w.repeat = new Selectbox(repeatTexts, 2, font, true);
    w.repeat->setIndex(sound.repeat ? 1 : 0);
    Row* row = new Row();
    row->addComponent(w.sw, SWITCH_WIDTH);
    w.file->focusFlags |= FOCUS_STRETCH;
    row->addComponent(w.file);
    row->addComponent(w.delay, DELAY_WIDTH);
    row->addComponent(w.repeat, REPEAT_WIDTH);
    // Attached after the initial values are set, so that setting them does not come back as an
    // edit.
    for (FormComponent* widget :
         {static_cast<FormComponent*>(w.sw), static_cast<FormComponent*>(w.file),
          static_cast<FormComponent*>(w.delay), static_cast<FormComponent*>(w.repeat)})
        widget->onChange(this, &FormEventSound::selectedIndexChanged);
    list->addComponent(row);
}

void FormEventSound::buildMenu()
{
    // Taken before the rows go. After the clearing, the pointers in rows are out of use, hence
    // rowCount = 0, and the sound list is prepared again only once the boxes built on it have been
    // removed.
    const int remembered = list->focusedIndex;
    list->clearComponents();
    rowCount = 0;
    sounds.prepare();
    Vector<EventSoundView> views{MAX_ROWS};
    Model::startEditing();
    for (int i = 0; const EventSound* e = model->getEventSound(i); ++i) {
        // file starts zero-filled and at most 14 characters are copied, so it ends in a zero.
        EventSoundView view{e->sw, {}, e->delay, e->repeat};
        copyString(view.file, e->file, sizeof view.file - 1);
        views.append(view);
    }
    model->finishEditing(false);
    // The widgets are made from the copies, after the model has been closed again.
    for (uint16_t i = 0; i < views.count && rowCount < MAX_ROWS; ++i)
        addRow(views.data[i]);
    if (remembered >= 0)
        soundform::focusRowOrAbove(*list, remembered);
    list->jumpScroll();
    checkButtons();
}

int FormEventSound::focusedRow() const
{
    const int row = list->focusedIndex;
    // -1 stands for no row; the callers test for it before they index rows or the model.
    return row >= 0 && row < rowCount ? row : -1;
}

void FormEventSound::checkButtons()
{
    const int row = focusedRow();
    // The row test comes first, so rows is not indexed with -1. A file index below 1 means that no
    // file is chosen.
    softKey(F1).type = row >= 0 && rows[row].file->index >= 1 ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
    softKey(F4).type = row >= 0 ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
    Model::startEditing();
    const bool full = model->eventSounds.count >= MAX_ROWS;
    model->finishEditing(false);
    softKey(F3).type = full ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
}

// Each widget writes only its own field of its row's event sound.
void FormEventSound::selectedIndexChanged(FormComponent* component)
{
    // The sender's row number is also the index of its event sound. If the model has no sound
    // there, nothing is written.
    for (int i = 0; i < rowCount; ++i) {
        const RowWidgets& w = rows[i];
        if (component != w.sw && component != w.file && component != w.delay && component != w.repeat)
            continue;
        Model::startEditing();
        if (EventSound* e = model->getEventSound(i)) {
            if (component == w.sw)
                e->sw = w.sw->item;
            else if (component == w.file)
                soundform::storeFileChoice(e->file, *w.file);
            else if (component == w.delay)
                e->delay = uint8_t(w.delay->value);
            else
                e->repeat = w.repeat->index == 1 ? 1 : 0;
        }
        model->finishEditing(true);
        checkButtons();
        return;
    }
}

void FormEventSound::frameIndexChanged(FormComponent*)
{
    checkButtons();
}

bool FormEventSound::timerCallback()
{
    checkButtons();
    return true;
}

void FormEventSound::add()
{
    Model::startEditing();
    const int result = model->addEventSound();
    model->finishEditing(true);
    if (result != 0)
        return;
    // buildMenu puts the focus back where it was, so the last row gets it afterwards and the list
    // has to scroll once more.
    buildMenu();
    list->setFocus(true, rowCount - 1);
    list->jumpScroll();
    checkButtons();
}

void FormEventSound::remove()
{
    const int row = focusedRow();
    if (row < 0)
        return;
    Model::startEditing();
    // The following sounds move up: after deleting row 3 of rows 0 to 5, the old row 4 stands at 3
    // and gets the focus. Deleting row 5 moves the focus to row 4.
    model->deleteEventSound(row);
    model->finishEditing(true);
    buildMenu();
}

bool FormEventSound::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
    case KEY_2:
        return true;  // the desktop has no sound output
    case KEY_3:
        add();
        return true;
    case KEY_4:
        remove();
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}
