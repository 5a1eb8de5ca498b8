#pragma once

// The servo set-up screen.

#include "gui/standinform.h"

class Model;

// STAND-IN (model set-up forms): FormServoParams records its opening (argument: model), shows its name and
// closes on F5 or Esc answering 0; nothing is edited
class FormServoParams : public StandInForm {
public:
    explicit FormServoParams(Model* model)
        : StandInForm("FormServoParams", model ? 1 : 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormServoParams(nullptr); }
};
