#pragma once

// The sticks and switches set-up screen, from a given control.

#include "gui/standinform.h"

// STAND-IN (model set-up forms): FormSwitches records its opening (argument: controlIndex), shows its name
// and closes on F5 or Esc answering 0; nothing is edited
class FormSwitches : public StandInForm {
public:
    explicit FormSwitches(int controlIndex)
        : StandInForm("FormSwitches", controlIndex, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormSwitches(0); }
};
