#pragma once

// The functions assignment screen.

#include "gui/standinform.h"

class Model;

// STAND-IN (model set-up forms): FormFunctionAssignment records its opening (argument: model), shows its name
// and closes on F5 or Esc answering 0; nothing is assigned
class FormFunctionAssignment : public StandInForm {
public:
    explicit FormFunctionAssignment(Model* model)
        : StandInForm("FormFunctionAssignment", model ? 1 : 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormFunctionAssignment(nullptr); }
};
