#pragma once

// The flight-mode trims screen.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormFlightTrim records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormFlightTrim : public StandInForm {
public:
    FormFlightTrim() : StandInForm("FormFlightTrim", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormFlightTrim(); }
};
