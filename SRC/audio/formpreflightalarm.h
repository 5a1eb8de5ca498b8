#pragma once

// The pre-flight alarm list ("Alarms") of the current model: every alarm kept for the pre-flight
// check that has not passed yet, with its condition and the value now. The main screen opens it
// while such an alarm is pending; it refreshes itself, closes once the last one has passed, and
// F3 dismisses them all.

#include "gui/form.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class FormPreflightAlarm : public Form {
public:
    static constexpr int16_t PERIOD_MS = 400;

    FormPreflightAlarm();
    ~FormPreflightAlarm() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return PERIOD_MS; }
    void printForm(DisplayAdapter* adapter) override;

    // The lines shown, for tests.
    const Vector<String*>& shownLines() const { return lines; }

private:
    Vector<String*> lines{0, false};

    void clearLines();
    void dismissAll();
};
