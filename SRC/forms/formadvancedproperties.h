#pragma once

// The other model options screen.

#include "gui/standinform.h"

// STAND-IN (model set-up forms): FormAdvancedProperties records its opening, shows its name and closes on F5
// or Esc answering 0; nothing is edited
class FormAdvancedProperties : public StandInForm {
public:
    FormAdvancedProperties()
        : StandInForm("FormAdvancedProperties", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormAdvancedProperties(); }
};
