#pragma once

// "Alarms": the current model's alarms with their conditions and enabled states, the link to the
// Morse-code alarms, and adding, deleting and opening alarms. Alarm 1 watches the receiver voltage
// and is never deleted.

#include "gui/form.h"

#include <cstdint>

class FormAlarms : public Form {
public:
    static constexpr uint8_t HELP_PAGE = 6;
    static constexpr int FIRST_ALARM_ROW = 2;

    FormAlarms();
    ~FormAlarms() override;

    static Form* instance(void*) { return new FormAlarms(); }

    void buildMenu();
    void checkButtons();
    void frameIndexChanged(FormComponent* sender);
    bool buttonClicked(ButtonCode code, int repeat) override;

private:
    void addAlarmRow(int index);
    void addAlarm();
    void deleteAlarm();
    void openFocused();
};
