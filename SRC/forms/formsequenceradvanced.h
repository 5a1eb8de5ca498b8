#pragma once

// "Sequencer - Advanced": what the graph screen of a sequencer does not show. Its label, the
// output channel its value replaces, whether the way back has a path of its own, whether it
// cycles and whether a started run always completes; F3 resets the whole sequencer after a
// question. Every change is stored at once.

#include "gui/form.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Model;
class Selectbox;
class String;
class Textbox;

class FormSequencerAdvanced : public Form {
public:
    static constexpr int LABEL_LENGTH = 10;

    Model* model;
    int sequencerIndex;
    Textbox* labelBox = nullptr;
    Selectbox* channelBox = nullptr;
    Selectbox* pathTypeBox = nullptr;
    Buttonbox* cyclingButton = nullptr;
    Buttonbox* finishButton = nullptr;
    String* pathTypeOptions[2] = {};
    Vector<String*> channelOptions;  // owned texts: "..." then the outputs 1..N
    uint8_t updating = 1;

    FormSequencerAdvanced(Model* model, int sequencerIndex);
    ~FormSequencerAdvanced() override;

    void buildMenu();
    void setValues();
    void selectedIndexChanged(FormComponent* component);
    void buttonChanged(FormComponent* component);

    bool buttonClicked(ButtonCode code, int repeat) override;

    // The outputs a sequencer may replace: all of the transmitter's with "24ch" or when it has
    // no more than 16, else the first 16.
    static int channelCount(const Model& model);

private:
    bool addChannelOptions();
    void resetSequencer();
};
