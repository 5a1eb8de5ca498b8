#pragma once

// The digital trims screen.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormDigitalTrim records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormDigitalTrim : public StandInForm {
public:
    FormDigitalTrim() : StandInForm("FormDigitalTrim", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormDigitalTrim(); }
};
