#pragma once

// The Vandrel screen.

#include "gui/standinform.h"

// STAND-IN (device layer): FormVandrel records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is shown
class FormVandrel : public StandInForm {
public:
    FormVandrel() : StandInForm("FormVandrel", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormVandrel(); }
};
