#pragma once

// The microphone screen.

#include "gui/standinform.h"

// STAND-IN (sound): FormMicrophone records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is recorded
class FormMicrophone : public StandInForm {
public:
    FormMicrophone() : StandInForm("FormMicrophone", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormMicrophone(); }
};
