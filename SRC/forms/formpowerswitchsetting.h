#pragma once

// The Rellix screen of the current model: the receiver power switch in the model that the
// transmitter pairs with over the radio link and then switches remotely. Enable or disable it,
// pair it, choose the transmitter switch that commands it, invert its polarity and choose the
// sounds played when it switches on and off. Everything is kept in the model file.

#include "audio/audiomessage.h"
#include "gui/form.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Model;
class FileSelectbox;
class Inputbox;
class Label;

class FormPowerSwitchSetting : public Form {
public:
    static constexpr int16_t TIMEOUT_MS = 100;
    static constexpr int16_t PAIRING_WINDOW_MS = 5000;

    FormPowerSwitchSetting();
    ~FormPowerSwitchSetting() override;

    static Form* instance(void*) { return new FormPowerSwitchSetting(); }

    void buildMenu();
    // The widgets from the model; their callbacks do nothing meanwhile.
    void setValues();
    bool buttonClicked(ButtonCode code, int repeat) override;
    // Every 100 ms: the F1 indicator, the id, the pairing window and the pair button's icon.
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMEOUT_MS; }

    void selectedIndexChanged(FormComponent* component);

    Model* model;
    bool updating = false;
    Buttonbox* enableButton = nullptr;
    Label* idLabel = nullptr;
    Buttonbox* pairButton = nullptr;
    Inputbox* switchBox = nullptr;
    Buttonbox* polarityButton = nullptr;
    FileSelectbox* onFileBox = nullptr;
    FileSelectbox* offFileBox = nullptr;
    int16_t pairingCountdown = 0;  // ms left of the pairing window, 0 none

private:
    void changed(FormComponent* component);
    void toggleEnabled();
    void startPairing();
    void togglePolarity();
    void storeSwitchAndSounds(FormComponent* changed);
    bool confirmed();
    void selectFile(FileSelectbox* box, const char* name);
    void setIndicator();
    void setPairImage();
    bool enabled() const;

    SoundFileList sounds;
};
