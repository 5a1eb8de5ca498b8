#pragma once

// The servo and range test screen. The servo test sweeps the chosen outputs of the current model
// back and forth over their travel (the sweep runs in the model's output computation); the range
// test switches the radio to reduced power while the status line shows the receivers' antenna
// levels and link quality. F2 opens the receiver output monitor on top.

#include "gui/form.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Intbox32;
class Label;

class FormServoTest : public Form {
public:
    static constexpr int BUTTONS_PER_ROW = 8;
    static constexpr int16_t TIMEOUT_MS = 200;

    FormServoTest();
    ~FormServoTest() override;

    static Form* instance(void*) { return new FormServoTest(); }

    bool buttonClicked(ButtonCode code, int repeat) override;
    // Every 200 ms: the signal status line.
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMEOUT_MS; }

    // The buttons from the model: unassigned outputs greyed, outputs in test selected.
    void setValues();
    void changeCallback(FormComponent* button);
    void powerCallback(FormComponent* button);

    bool running = false;
    Intbox32* speedBox = nullptr;  // the sweep's cycle in 0.1 s
    Label* statusLabel = nullptr;
    Buttonbox* powerButton = nullptr;
    Vector<Buttonbox*> servoButtons{24, true};  // one per shown output, in output order

private:
    void startTests();
    void stopTests();
    void setRunning(bool on);
};
