/*
 * Shows four volumes with their controls and the playback stop switch, and writes edits to the
 * configuration. Any edit runs selectedIndexChanged, which stores the controls, then the volumes
 * that have none, and refills the widgets through setValues. Between edits timerCallback reads the
 * volumes again, so one moved by its control changes on the screen. The updating flag keeps these
 * refills from being taken for edits.
 */
#include "audio/formsoundvolume.h"

#include "audio/soundformparts.h"
#include "gui/intbox32.h"
#include "model/inputbox.h"

namespace {

constexpr uint8_t HELP_PAGE = 70;
constexpr short NUMBER_WIDTH = 149;
constexpr short CONTROL_WIDTH = 82;
constexpr short CONTROL_HEADER_WIDTH = 91;

// Indexed by VolumeControl, so the order has to follow that enum.
constexpr LocaleMessages LABELS[FormSoundVolume::VOLUME_COUNT]
    = {MSG_VOLUME, MSG_BEEP_VOLUME, MSG_VARIO_VOLUME, MSG_PLAYBACK_VOLUME};

// The main volume goes from 0 to 16, the others from 0 to 100 percent. The starting values 10 and
// 100 last only until the constructor calls setValues.
Intbox32* volumeBox(VolumeControl v)
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    if (v == VOLUME_MAIN)
        return new Intbox32(0, 16, 10, 1, 0, nullptr, font);
    Intbox32* box = new Intbox32(0, 100, 100, 5, 3, nullptr, font);
    box->setToAppend(Locale::get(MSG_PERCENT));
    return box;
}

}  // namespace

FormSoundVolume::FormSoundVolume()
{
    setTitle(Locale::get(MSG_SOUND_VOLUME));
    helpPage = HELP_PAGE;
    soundform::setPanel(*this, false);
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    Row* header = soundform::headerRow();
    header->addComponent(soundform::caption(MSG_VALUE, true, UI_FONT_BOLD, true));
    header->addComponent(soundform::caption(MSG_CONTROL, false, UI_FONT_BOLD, true), CONTROL_HEADER_WIDTH);
    addComponent(header);
    buildMenu();
    setValues();
}

FormSoundVolume::~FormSoundVolume()
{
    soundform::saveConfigOnClose();
}

void FormSoundVolume::addVolumeRow(VolumeControl v)
{
    Row* row = new Row();
    row->addComponent(soundform::caption(LABELS[v], true, v == VOLUME_MAIN ? UI_FONT_BOLD : UI_FONT_REGULAR));
    if (v == VOLUME_MAIN) {
        mutedMark = new Buttonbox(nullptr, &Images::ReproOff, Font::getFont(UI_FONT_REGULAR));
        // The mark only shows that the main volume is 0, so it takes no focus.
        mutedMark->disableFocus(true);
        row->addComponent(mutedMark);
    }
    volumeBoxes[v] = volumeBox(v);
    volumeBoxes[v]->onChange(this, &FormSoundVolume::selectedIndexChanged);
    row->addComponent(volumeBoxes[v], NUMBER_WIDTH);
    controlBoxes[v] = new Inputbox(nullptr, Font::getFont(UI_FONT_REGULAR));
    controlBoxes[v]->onChange(this, &FormSoundVolume::selectedIndexChanged);
    row->addComponent(controlBoxes[v], CONTROL_WIDTH);
    addComponent(row);
}

void FormSoundVolume::buildMenu()
{
    for (int v = 0; v < VOLUME_COUNT; ++v)
        addVolumeRow(VolumeControl(v));
    Row* row = new Row();
    row->addComponent(soundform::caption(MSG_STOP_PLAYBACK_SWITCH, true));
    stopBox = new Inputbox(nullptr, Font::getFont(UI_FONT_REGULAR));
    stopBox->onChange(this, &FormSoundVolume::selectedIndexChanged);
    row->addComponent(stopBox, NUMBER_WIDTH);
    addComponent(row);
}

// A volume with a control follows the control; only one without can be edited.
bool FormSoundVolume::hasControl(VolumeControl v)
{
    const SwitchItem* control = config.getVolumeControl(v);
    return control && control->isAssigned();
}

void FormSoundVolume::showVolumes()
{
    // A box being edited keeps the value from before the edit, which its Esc puts back.
    for (int v = 0; v < VOLUME_COUNT; ++v)
        volumeBoxes[v]->setValue(config.getVolumeValue(VolumeControl(v)), !volumeBoxes[v]->isEditing());
    mutedMark->setVisible(config.getVolumeValue(VOLUME_MAIN) == 0);
}

void FormSoundVolume::setValues()
{
    updating = true;
    for (int v = 0; v < VOLUME_COUNT; ++v) {
        controlBoxes[v]->item = *config.getVolumeControl(VolumeControl(v));
        // A number that follows a control cannot be focused, so the user cannot dial against the
        // control.
        volumeBoxes[v]->disableFocus(hasControl(VolumeControl(v)));
    }
    stopBox->item = config.playbackStopSwitch;
    showVolumes();
    updating = false;
}

void FormSoundVolume::selectedIndexChanged(FormComponent*)
{
    if (updating)
        return;
    // The controls go first because hasControl asks the configuration: a control assigned in this
    // edit already keeps its number from being written, and one just removed lets the number be
    // stored.
    for (int v = 0; v < VOLUME_COUNT; ++v)
        config.setVolumeControl(VolumeControl(v), controlBoxes[v]->item);
    config.setPlaybackStopSw(stopBox->item);
    // The upper limits of the boxes, 16 and 100, both fit the uint8_t.
    for (int v = 0; v < VOLUME_COUNT; ++v)
        if (!hasControl(VolumeControl(v)))
            config.setVolumeValue(VolumeControl(v), uint8_t(volumeBoxes[v]->value));
    // Needed after the store, since a changed control also changes which number boxes can take the
    // focus.
    setValues();
}

bool FormSoundVolume::timerCallback()
{
    // A box being edited keeps what the user dials until the edit ends.
    updating = true;
    // Unlike showVolumes, which writes a box under edit but keeps its Esc value, the tick leaves
    // such a box alone.
    for (int v = 0; v < VOLUME_COUNT; ++v)
        if (!volumeBoxes[v]->isEditing())
            volumeBoxes[v]->setValue(config.getVolumeValue(VolumeControl(v)), true);
    mutedMark->setVisible(config.getVolumeValue(VOLUME_MAIN) == 0);
    updating = false;
    return true;
}

bool FormSoundVolume::buttonClicked(ButtonCode code, int repeat)
{
    // Esc closes the form only when the base class has not used it, for instance to end an edit.
    return Form::buttonClicked(code, repeat) || closeOnKey5OrEsc(code);
}
