#pragma once

// The learning screen of one voice command (k = 0 the keyword, 1..15 the commands): the
// push-to-talk switch, the sensitivity and volume of the command set, the steps of learning, and
// a status line with the recording mark, the waiting state or the last match and the three
// templates of the command. Learning is on for the screen's lifetime.

#include "gui/form.h"

#include <cstdint>

class Inputbox;
class Intbox32;
class Model;
class VoiceRecognitionData;

class FormVoiceCommandSettings : public Form {
public:
    static constexpr int16_t TIMEOUT_MS = 20;
    static constexpr int STATUS_TOP = 225;  // below the top of the content area

    FormVoiceCommandSettings(Model* model, int k);
    ~FormVoiceCommandSettings() override;

    void buildMenu();
    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override { return true; }
    int16_t getTimeout() override { return TIMEOUT_MS; }
    void printForm(DisplayAdapter* adapter) override;

    // Each box writes only its own setting, so a stored sensitivity above 100 survives an edit
    // of the volume.
    void selectedIndexChanged(FormComponent* component);

    Model* model;
    int command;
    VoiceRecognitionData* data;
    Inputbox* pttBox = nullptr;
    Intbox32* sensBox = nullptr;
    Intbox32* volBox = nullptr;
    bool loading = true;

private:
    void printMatch(DisplayAdapter* adapter, int y);
    void printSamples(DisplayAdapter* adapter, int y);
};
