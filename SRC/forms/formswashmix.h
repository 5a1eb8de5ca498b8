#pragma once

// The swash mix screen.

#include "gui/standinform.h"

class Model;

// STAND-IN (model set-up forms): FormSwashMix records its opening (argument: model), shows its name and
// closes on F5 or Esc answering 0; nothing is edited
class FormSwashMix : public StandInForm {
public:
    explicit FormSwashMix(Model* model)
        : StandInForm("FormSwashMix", model ? 1 : 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormSwashMix(nullptr); }
};
