/*
 * Shows and edits the audio player settings held in the model's audio record. The constructor
 * builds the widgets once and setValues fills them, with updating set so that the callbacks ignore
 * it. From then on selectedIndexChanged takes edits of the two switches and the continue button,
 * and frameIndexChanged serves the folder link by opening a chooser. Model access stays between
 * startEditing and finishEditing, whose argument tells whether something was stored.
 */
#include "audio/formaudiooptions.h"

#include "audio/soundformparts.h"
#include "gui/formmanager.h"
#include "gui/formselectfile.h"
#include "gui/link.h"
#include "model/config.h"
#include "model/inputbox.h"

namespace {

constexpr uint8_t HELP_PAGE = 8;
constexpr short TOP_GAP = 4;
constexpr short SWITCH_GAP = 8;
constexpr short LINK_PADDING_SMALL = 5;
constexpr const char* AUDIO_FOLDER = "./Audio";
constexpr const char* AUDIO_EXTENSIONS = "wav,mp3";
constexpr int STATUS_SECONDS = 2;

Row* switchRow(LocaleMessages label, FormComponent* box)
{
    Row* row = new Row();
    row->addComponent(soundform::caption(label, true));
    row->addComponent(box);
    return row;
}

}  // namespace

FormAudioOptions::FormAudioOptions() : model(&config.model)
{
    setTitle(Locale::get(MSG_AUDIO_PLAYER));
    helpPage = HELP_PAGE;
    soundform::setPanel(*this, false);
    setSoftKeys({iconKey(Images::PlayButton), iconKey(Images::StopButton), NO_KEY, NO_KEY, textKey(MSG_OK)});
    buildMenu();
}

FormAudioOptions::~FormAudioOptions() = default;

void FormAudioOptions::buildMenu()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    String name(Locale::get(MSG_MODEL)->text);
    name.append(": ");
    Model::startEditing();
    // The name is copied out while the model is open, and the false below says that nothing was
    // changed.
    name.append(model->name.text);
    model->finishEditing(false);
    addComponent(soundform::caption(name.text, false, UI_FONT_SMALL, true));
    addComponent(new Spacer(-1, TOP_GAP));
    String select(Locale::get(MSG_SELECT_FILE)->text);
    select.append(":");
    addComponent(soundform::caption(select.text, false, UI_FONT_BOLD));

    Row* fileRow = new Row();
    Buttonbox* note = new Buttonbox(nullptr, &Images::Note, font);
    // The icons on both sides of the link take no focus, which leaves the link as the part of this
    // row that can be activated.
    note->disableFocus(true);
    fileRow->addComponent(note);
    folderLink = new LinkSmall(Locale::get(MSG_ELLIPSIS)->text, false, LINK_PADDING_SMALL, font);
    folderLink->focusFlags |= FOCUS_STRETCH;
    folderLink->onChange(this, &FormAudioOptions::frameIndexChanged);
    fileRow->addComponent(folderLink);
    Buttonbox* list = new Buttonbox(nullptr, &Images::ListIcon, font);
    list->disableFocus(true);
    fileRow->addComponent(list);
    addComponent(fileRow);
    addComponent(new Spacer(-1, SWITCH_GAP));

    nextBox = new Inputbox(nullptr, font);
    prevBox = new Inputbox(nullptr, font);
    continueButton = soundform::checkBox(false);
    // The casts give the braced list a single element type, without which the loop could not
    // deduce one.
    for (FormComponent* widget : {static_cast<FormComponent*>(nextBox), static_cast<FormComponent*>(prevBox),
                                  static_cast<FormComponent*>(continueButton)})
        widget->onChange(this, &FormAudioOptions::selectedIndexChanged);
    addComponent(switchRow(MSG_PLAY_NEXT, nextBox));
    addComponent(switchRow(MSG_PLAY_PREVIOUS, prevBox));
    addComponent(switchRow(MSG_CONTINUE_PLAYBACK, continueButton));
    setValues();
}

void FormAudioOptions::setValues()
{
    updating = true;
    Model::startEditing();
    const AudioPlayerSetting& audio = model->audio;
    continueButton->image = soundform::mark(audio.flags & AUDIO_CONT);
    nextBox->item = audio.next;
    prevBox->item = audio.prev;
    // An empty path means that no folder is set and shows as an ellipsis.
    folderLink->text.assign(audio.path.length ? audio.path.text : Locale::get(MSG_ELLIPSIS)->text);
    model->finishEditing(false);
    updating = false;
}

void FormAudioOptions::selectedIndexChanged(FormComponent* component)
{
    if (updating)
        return;
    Model::startEditing();
    AudioPlayerSetting& audio = model->audio;
    if (component == continueButton) {
        // checked signals the press and is cleared for the next one. Flipping AUDIO_CONT changes
        // the state, and the image follows the flag.
        continueButton->checked = 0;
        audio.flags ^= AUDIO_CONT;
        continueButton->image = soundform::mark(audio.flags & AUDIO_CONT);
    } else {
        // Both switches are written, whichever one changed. The other box still holds the value
        // from setValues or from its own last edit, so storing it again alters nothing.
        audio.next = nextBox->item;
        audio.prev = prevBox->item;
    }
    model->finishEditing(true);
}

// The chooser starts in the audio folder inside the user-data folder; "None" clears the folder.
void FormAudioOptions::frameIndexChanged(FormComponent*)
{
    if (updating)
        return;
    // The chooser gets the address of this local, both to start from and to put its result in. The
    // local lives long enough because addForm returns after the chooser has closed; a returnValue
    // of 0 then leaves the model untouched.
    String chosen(AUDIO_FOLDER);
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormSelectFile(&chosen, AUDIO_EXTENSIONS, false, false, false, true), true);
    if (manager->returnValue == 0)
        return;
    Model::startEditing();
    AudioPlayerSetting& audio = model->audio;
    // The record holds a shorter path than the chooser walks: a choice it cannot take is refused
    // aloud, and the folder and the last played file stay as they were.
    const bool taken = audio.path.assign(chosen.text) == 0;
    // The last played file belonged to the folder just replaced.
    if (taken)
        audio.lastFile.assign("");
    // Read back from the record and not from chosen, so that after a refusal the link still names
    // the folder in use.
    folderLink->text.assign(audio.path.length ? audio.path.text : Locale::get(MSG_ELLIPSIS)->text);
    model->finishEditing(taken);
    if (!taken)
        setStatusMessage(Locale::get(MSG_ERROR_OPENING_FILE), STATUS_SECONDS);
}

bool FormAudioOptions::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    // The desktop has no sound output: play and stop are taken and do nothing.
    if (code == KEY_1 || code == KEY_2)
        return true;
    return closeOnKey5OrEsc(code);
}
