#pragma once

// "Sound of Prop. Controls": six slots, each a proportional control and what its movement
// does: nothing, a beep at the centre, a voice announcement with a sound file, or a vibration
// alarm. The file choice shows only for "Voice". Every edit goes into the model at once.

#include "audio/audiomessage.h"
#include "gui/form.h"

#include <cstdint>

class FileSelectbox;
class Frame;
class Inputbox;
class KeyValueSelectbox;
class Model;

class FormSoundOfControl : public Form {
public:
    static constexpr int SLOTS = 6;
    static constexpr int32_t MODE_VOICE = 2;

    FormSoundOfControl();
    ~FormSoundOfControl() override;

    static Form* instance(void*) { return new FormSoundOfControl(); }

    // The widgets from the model; their callbacks do nothing meanwhile.
    void setValues();
    bool buttonClicked(ButtonCode code, int repeat) override;

    void selectedIndexChanged(FormComponent* component);

    Model* model;
    Frame* list = nullptr;
    Inputbox* controlBoxes[SLOTS] = {};
    KeyValueSelectbox* modeBoxes[SLOTS] = {};
    FileSelectbox* fileBoxes[SLOTS] = {};
    bool updating = false;

private:
    void addRow(int slot);

    SoundFileList sounds;
    const char* modeTexts[4];
};
