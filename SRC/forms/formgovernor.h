#pragma once

// The governor settings screen.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormGovernor records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormGovernor : public StandInForm {
public:
    FormGovernor() : StandInForm("FormGovernor", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormGovernor(); }
};
