#pragma once

// The options of the model's timers list: which timers the transmitter resets when it is switched
// on, and the model's accumulated running time, which F3 clears after a confirmation.

#include "gui/form.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class Model;
class Selectbox;

class FormTimerOptions : public Form {
public:
    static constexpr int RESET_TYPES = 3;  // none, short reset, all

    FormTimerOptions();
    ~FormTimerOptions() override;

    void selectedIndexChanged(FormComponent* sender);
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

    // "h:mm:ss" of a time in milliseconds; hours unpadded and uncapped.
    static String formatModelTime(uint64_t ms);

    Selectbox* resetBox = nullptr;

private:
    Model* model;
    String* resetTexts[RESET_TYPES] = {};
};
