#pragma once

// The inputs view with the calibration of the controls.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormInputs shows its name and closes on F5 or Esc,
// answering 0; nothing is calibrated
class FormInputs : public StandInForm {
public:
    FormInputs() : StandInForm("FormInputs", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormInputs(); }
};
