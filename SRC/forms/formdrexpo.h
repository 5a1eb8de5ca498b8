#pragma once

// The dual rate and exponential screen.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormDrExpo records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormDrExpo : public StandInForm {
public:
    FormDrExpo() : StandInForm("FormDrExpo", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormDrExpo(); }
};
