#pragma once

// The second page of the input view.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormInputs2 records its opening, shows its name and closes
// on F5 or Esc answering 0; no input is shown
class FormInputs2 : public StandInForm {
public:
    FormInputs2() : StandInForm("FormInputs2", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormInputs2(); }
};
