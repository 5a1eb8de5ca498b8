#pragma once

// "Sound Volume": the main, beep, vario and playback volumes, the control that may set each of
// them, and the playback stop switch. A volume with a control follows it and is only shown; the
// configuration is saved when the screen closes.

#include "gui/form.h"
#include "model/config.h"

#include <cstdint>

class Buttonbox;
class Inputbox;
class Intbox32;

class FormSoundVolume : public Form {
public:
    static constexpr int16_t TIMEOUT_MS = 100;
    static constexpr int VOLUME_COUNT = 4;

    FormSoundVolume();
    ~FormSoundVolume() override;

    static Form* instance(void*) { return new FormSoundVolume(); }

    void buildMenu();
    // The widgets from the configuration; their callbacks do nothing meanwhile.
    void setValues();
    bool buttonClicked(ButtonCode code, int repeat) override;
    // Every 100 ms: the volumes again (a control may have moved them) and the muted mark.
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMEOUT_MS; }

    void selectedIndexChanged(FormComponent* component);

    Buttonbox* mutedMark = nullptr;
    Intbox32* volumeBoxes[VOLUME_COUNT] = {};
    Inputbox* controlBoxes[VOLUME_COUNT] = {};
    Inputbox* stopBox = nullptr;
    bool updating = false;

private:
    void addVolumeRow(VolumeControl v);
    void showVolumes();
    static bool hasControl(VolumeControl v);
};
