#pragma once

// The snap roll screen.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormSnapRoll records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormSnapRoll : public StandInForm {
public:
    FormSnapRoll() : StandInForm("FormSnapRoll", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormSnapRoll(); }
};
