#pragma once

// The confirmation and message dialog every subsystem uses: up to three centred texts, F1 "No"
// and F5 "Yes" (or F5 "Ok" alone), an optional time-out that counts down its last three seconds,
// and an optional key delay that hides the keys so that a key still held from before cannot
// answer. The caller reads the answer from the form manager's returnValue after addForm.
// While a dialog exists the power key opens no power-off form.

#include "gui/form.h"

#include <cstdint>

class FormYesNo : public Form {
public:
    String* question;  // font 2; not owned, null = none
    int32_t result;    // 1 yes or ok; 0 no, Esc or time-out
    String* line1;     // font 1; not owned, null = none
    String* line2;     // font 0; not owned, null = none
    int16_t timeout;   // ms left until the dialog answers 0 by itself; 0 or less = none
    int16_t keyDelay;  // ms left during which no soft keys show and keys are refused
    uint8_t okOnly;
    uint8_t savedPowerFormDisabled;

    FormYesNo(String* question, String* line1, String* line2, short timeoutMs, bool okOnly, short keyDelayMs);
    ~FormYesNo() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override;
    long returnValue() override;
    void printForm(DisplayAdapter* adapter) override;

private:
    void checkButtons();
    void answer(int32_t value);
};
