#pragma once

// The telemetry controls screen.

#include "gui/standinform.h"

// STAND-IN (device layer): FormTelemetryControl records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormTelemetryControl : public StandInForm {
public:
    FormTelemetryControl() : StandInForm("FormTelemetryControl", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormTelemetryControl(); }
};
