#pragma once

// The model's basic properties screen.

#include "gui/standinform.h"

class Model;

// STAND-IN (model set-up forms): FormBasicProperties records its opening (argument: model), shows its name
// and closes on F5 or Esc answering 0; nothing is edited
class FormBasicProperties : public StandInForm {
public:
    explicit FormBasicProperties(Model* model)
        : StandInForm("FormBasicProperties", model ? 1 : 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormBasicProperties(nullptr); }
};
