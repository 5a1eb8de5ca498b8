#pragma once

// The power-on screen: the logo (or a start-up notice), the current model's name and
// description, and the question "Start transmitter?". Without an answer it counts 10 s down and
// closes with 0, which switches the transmitter off; F5 goes on (1), F3 goes on to the model
// selection (2), F1 and Esc switch off (0), F2 asks whether to run without telemetry logging.
// A key held since power-on is never taken as an answer: it must be released first, and a held
// F5 is shown highlighted meanwhile. Opened only by the boot form, which reads the answer.
//
// When the power policy shuts down on the charger and external power is present, it shows a
// charging screen instead, which swallows every key and closes with 0 after 6 s.

#include "gui/form.h"
#include "model/saveall.h"

#include <cstdint>

class FormStartup : public Form {
public:
    int16_t countdown;  // seconds left
    int16_t tickCount;  // 20 ms ticks into the current second
    int32_t result;     // 0 switch off, 1 go on, 2 go on to the model selection
    ModelListItem modelInfo;
    uint8_t modelRead;         // modelInfo holds the current model file's header
    uint8_t f5HoldCount;       // ticks F5 has been held since power-on; 0 = not held
    uint8_t logQuestionAsked;  // F2's question was asked
    uint8_t chargingScreen;

    FormStartup();
    // Gives the form manager back every key, whatever was held when the screen closed.
    ~FormStartup() override;

    bool timerCallback() override;
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;
    long returnValue() override;
    int16_t getTimeout() override;

private:
    void readModelHeader();
    // The held-key handling of one tick over the key word read once for it.
    void followHeldKeys(uint32_t keys);
    bool answer(int32_t value);
    void askLogging();

    void printNotice(DisplayAdapter* adapter, int y) const;
    void printCharging(DisplayAdapter* adapter) const;
    bool printPowerSource(DisplayAdapter* adapter) const;
    void printModel(DisplayAdapter* adapter) const;
};
