#pragma once

// The aileron differential screen.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormDifferential records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormDifferential : public StandInForm {
public:
    FormDifferential() : StandInForm("FormDifferential", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormDifferential(); }
};
