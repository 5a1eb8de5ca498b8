#pragma once

// The servo telemetry screen.

#include "gui/standinform.h"

// STAND-IN (device layer): FormVKMTelemetryModel records its opening, shows its name and closes on F5 or
// Esc answering 0; no value is shown
class FormVKMTelemetryModel : public StandInForm {
public:
    FormVKMTelemetryModel()
        : StandInForm("FormVKMTelemetryModel", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormVKMTelemetryModel(); }
};
