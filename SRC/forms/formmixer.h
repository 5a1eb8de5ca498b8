#pragma once

// The free mixes screen.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormMixer records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormMixer : public StandInForm {
public:
    FormMixer() : StandInForm("FormMixer", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormMixer(); }
};
