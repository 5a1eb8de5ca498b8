#pragma once

// The vario settings screen.

#include "gui/standinform.h"

// STAND-IN (sound): FormVario records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormVario : public StandInForm {
public:
    FormVario() : StandInForm("FormVario", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormVario(); }
};
