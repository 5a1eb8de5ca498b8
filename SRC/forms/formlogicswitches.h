#pragma once

// The logical switches screen.

#include "gui/standinform.h"

// STAND-IN (model set-up forms): FormLogicSwitches records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormLogicSwitches : public StandInForm {
public:
    FormLogicSwitches() : StandInForm("FormLogicSwitches", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormLogicSwitches(); }
};
