#pragma once

// The model image and colours screen.

#include "gui/standinform.h"

class Model;

// STAND-IN (image viewer): FormImageSettings records its opening (argument: model), shows its name and closes
// on F5 or Esc answering 0; nothing is edited
class FormImageSettings : public StandInForm {
public:
    explicit FormImageSettings(Model* model)
        : StandInForm("FormImageSettings", model ? 1 : 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormImageSettings(nullptr); }
};
