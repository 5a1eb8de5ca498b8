#pragma once

// The function curves list.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormFuncCurveDisplay records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormFuncCurveDisplay : public StandInForm {
public:
    FormFuncCurveDisplay() : StandInForm("FormFuncCurveDisplay", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormFuncCurveDisplay(); }
};
