#pragma once

// The controls-layout warning: the current model was made with controls of other types than
// this transmitter's (the model's controls-different mask). It shows the transmitter picture
// with those controls marked, blinking, and keeps a warning in the status line. "Ok" accepts the
// layout (the mask is cleared), "Off" switches the transmitter off. Opened after a model was
// loaded, only while the mask is non-zero. While it exists the power key opens no power-off form.

#include "gui/form.h"

#include <cstdint>

class Model;

class FormViolatedInputs : public Form {
public:
    Model* model;   // the current model
    uint8_t blink;  // the marks show while it is set

    FormViolatedInputs();
    ~FormViolatedInputs() override;

    bool timerCallback() override;
    int16_t getTimeout() override;
    void printForm(DisplayAdapter* adapter) override;
    bool buttonClicked(ButtonCode code, int repeat) override;
};
