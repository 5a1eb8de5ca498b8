#pragma once

// The V-tail mix screen.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormVTail records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormVTail : public StandInForm {
public:
    FormVTail() : StandInForm("FormVTail", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormVTail(); }
};
