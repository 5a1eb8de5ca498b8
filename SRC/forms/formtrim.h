#pragma once

// The trim pop-up: the six trims of the model's active flight mode as bar gauges with a round knob
// and the value in percent, and the switch of the model's automatic trimming. The trim keys and
// the controls assigned as trims move the trims; the pop-up only shows them, and closes itself
// five seconds after the last key or trim movement unless automatic trimming runs.

#include "gui/form.h"

#include <cstdint>

class Model;

class FormTrim : public Form {
public:
    static constexpr int16_t TIMER_PERIOD = 100;
    static constexpr uint16_t IDLE_CLOSE_MS = 4999;  // closes once the idle time passes this

    Model* model;
    uint16_t idleTime;       // ms since the last key or trim movement
    uint8_t autotrimActive;  // automatic trimming runs

    // Null shows the current model.
    explicit FormTrim(Model* model);
    ~FormTrim() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override;
    void printForm(DisplayAdapter* adapter) override;

    static Form* instance(void*);

private:
    // Inside the model access: the rule for autotrimActive.
    bool autotrimRuns() const;
    void setAutotrimFlag(bool on);
    void printGauge(DisplayAdapter* adapter, int index, bool upright, int barX, int barY, int knobAt,
                    int textX, int textY, bool alignRight);
    void printMiddle(DisplayAdapter* adapter, int w, int y0);
};
