#pragma once

// The audio player's options of the current model: the folder it plays from, the switches that
// step to the next and the previous file, and whether playback continues with the next file.
// Every edit goes into the model at once.

#include "gui/form.h"

#include <cstdint>

class Buttonbox;
class Inputbox;
class LinkSmall;
class Model;

class FormAudioOptions : public Form {
public:
    FormAudioOptions();
    ~FormAudioOptions() override;

    void buildMenu();
    // The widgets from the model; their callbacks do nothing meanwhile.
    void setValues();
    bool buttonClicked(ButtonCode code, int repeat) override;

    void selectedIndexChanged(FormComponent* component);
    // The folder link: the folder chooser.
    void frameIndexChanged(FormComponent* component);

    Model* model;
    LinkSmall* folderLink = nullptr;
    Inputbox* nextBox = nullptr;
    Inputbox* prevBox = nullptr;
    Buttonbox* continueButton = nullptr;
    bool updating = false;
};
