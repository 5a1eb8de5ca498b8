#pragma once

// The RF output power and link statistics screen.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormOutputPower records its opening, shows its name
// and closes on F5 or Esc answering 0; no power is set
class FormOutputPower : public StandInForm {
public:
    FormOutputPower() : StandInForm("FormOutputPower", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormOutputPower(); }
};
