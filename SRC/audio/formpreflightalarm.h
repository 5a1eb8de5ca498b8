#pragma once

// The pre-flight alarm list ("Alarms") of the current model.

#include "gui/standinform.h"

// STAND-IN (telemetry alarms): FormPreflightAlarm records its opening, shows its name and closes on F5 or Esc
// answering 0; nothing is shown or edited
class FormPreflightAlarm : public StandInForm {
public:
    FormPreflightAlarm() : StandInForm("FormPreflightAlarm", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}
};
