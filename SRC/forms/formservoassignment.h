#pragma once

// The servo assignment screen.

#include "gui/standinform.h"

class Model;

// STAND-IN (model set-up forms): FormServoAssignment records its opening (argument: model), shows its name
// and closes on F5 or Esc answering 0; nothing is assigned
class FormServoAssignment : public StandInForm {
public:
    explicit FormServoAssignment(Model* model)
        : StandInForm("FormServoAssignment", model ? 1 : 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormServoAssignment(nullptr); }
};
