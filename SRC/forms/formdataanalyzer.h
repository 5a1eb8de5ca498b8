#pragma once

// The data analyzer of telemetry logs.

#include "gui/standinform.h"

// STAND-IN (device layer): FormDataAnalyzer records its opening, shows its name and closes on F5 or
// Esc answering 0; no log is read
class FormDataAnalyzer : public StandInForm {
public:
    FormDataAnalyzer() : StandInForm("FormDataAnalyzer", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormDataAnalyzer(); }
};
