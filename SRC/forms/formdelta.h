#pragma once

// The delta and elevon mix screen.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormDelta records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormDelta : public StandInForm {
public:
    FormDelta() : StandInForm("FormDelta", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormDelta(); }
};
