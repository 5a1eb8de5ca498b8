#pragma once

// The wireless modes and trainer screen.

#include "gui/standinform.h"

// STAND-IN (model set-up forms): FormTrainer records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormTrainer : public StandInForm {
public:
    FormTrainer() : StandInForm("FormTrainer", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormTrainer(); }
};
