#pragma once

// The question before a receiver power-switch command: "Turn the model On?" or "Shutdown the
// model?" with the model's name. Yes (F5, Enter) sends the command over the radio link and
// answers 1; No (F1, Esc) answers 0. Opened by the form manager's receiver-bind check: a switch
// question follows the model's power-switch control and gives up after 5 s, counting down its
// last seconds; a question by request waits for an answer.

#include "gui/form.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class FormPowerRx : public Form {
public:
    static constexpr int16_t TIMEOUT_MS = 100;
    static constexpr int16_t GIVE_UP_TICKS = 50;        // about 5 s
    static constexpr int16_t COUNTDOWN_FROM_TICK = 20;  // the digits show from 2 s on

    // A shutdown question stops the model's timers and telemetry log at once.
    FormPowerRx(bool turnOn, bool byRequest);
    ~FormPowerRx() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    // Every 100 ms: the time-out, the control switch and the model's name.
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMEOUT_MS; }
    long returnValue() override { return long(result); }
    void printForm(DisplayAdapter* adapter) override;

    int64_t result = 0;  // 1 once the command was sent
    int16_t ticks = 0;
    bool turnOn;
    bool byRequest;
    String modelName;
};
