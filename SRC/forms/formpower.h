#pragma once

// Two small system dialogs.
//
// FormPower, "Really shutdown?": opened between the ticks of the modal loop once the power key has
// unwound the stack to the main screen (app/firmwareservices.cpp), and by the receiver-bind check
// once a receiver that had to go off first is off. "Yes" saves everything and switches the transmitter off;
// "No", Esc, Enter and the time-out save everything and close. `delay` ms pass before "Yes" is taken; the
// charging variant has no keys and shuts down by itself.
//
// FormViolated, the pre-flight warning: the transmitter picture with blinking marks on the
// controls that are not in their required start positions. It closes on "Ok" or Esc, or by itself
// once the model's pre-flight check passes.

#include "gui/form.h"

#include <cstdint>

class Model;

class FormPower : public Form {
public:
    uint8_t confirmed;   // the pilot (or the charging time-out) chose to shut down
    uint8_t answered;    // a decision is pending: a key was pressed or the time ran out
    uint8_t redrawn;     // a pending decision has been drawn once (set once, never cleared)
    uint8_t saveFailed;  // saving already failed once
    int16_t tickCount;   // timer ticks counted after the delay ran out
    uint8_t charging;    // the charging variant
    int16_t delay;       // ms during which "Yes" is not accepted

    FormPower(short delay, bool charging);
    ~FormPower() override;

    bool buttonClicked(ButtonCode key, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override;
    void printForm(DisplayAdapter* adapter) override;
};

// Mark rectangles of the pre-flight warning, one per control id 1..20: x, y, width, height,
// relative to the top-left corner of the transmitter picture.
constexpr int VIOLATED_POSITION_COUNT = 20;
extern const int16_t TBXX_POSITION[VIOLATED_POSITION_COUNT][4];  // handheld line
extern const int16_t TAXX_POSITION[VIOLATED_POSITION_COUNT][4];  // desk line

class FormViolated : public Form {
public:
    uint8_t blinkPhase;  // the marks are hidden while it is 1
    Model* model;        // the current model

    FormViolated();
    ~FormViolated() override;

    bool buttonClicked(ButtonCode key, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override;
    void printForm(DisplayAdapter* adapter) override;

    // The table of the running transmitter line (20 entries of x, y, w, h); *count := 20.
    static const int16_t* getPositions(uint8_t* count);

    // The drawing it shares with the controls-layout warning: a white rounded panel over the
    // whole viewport with the transmitter picture centred on it in black (*x, *y := the
    // picture's corner, local to the viewport), and the mark of control id 1..count over it.
    static void printDevice(DisplayAdapter* adapter, int* x, int* y);
    static void printMark(DisplayAdapter* adapter, int x, int y, int id);
};
