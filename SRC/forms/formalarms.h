#pragma once

// The telemetry alarms screen.

#include "gui/standinform.h"

// STAND-IN (sound): FormAlarms records its opening, shows its name and closes on F5 or
// Esc answering 0; no alarm is edited
class FormAlarms : public StandInForm {
public:
    FormAlarms() : StandInForm("FormAlarms", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormAlarms(); }
};
