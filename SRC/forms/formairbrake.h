#pragma once

// The butterfly and airbrake screen.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormAirbrake records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormAirbrake : public StandInForm {
public:
    FormAirbrake() : StandInForm("FormAirbrake", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormAirbrake(); }
};
