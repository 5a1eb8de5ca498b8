#pragma once

// The helicopter tuning wizard.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormWizard records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is tuned
class FormWizard : public StandInForm {
public:
    FormWizard() : StandInForm("FormWizard", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormWizard(); }
};
