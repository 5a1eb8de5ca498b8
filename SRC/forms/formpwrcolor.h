#pragma once

// The power LED colour screen.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormPwrColor records its opening, shows its name and closes
// on F5 or Esc answering 0; nothing is edited
class FormPwrColor : public StandInForm {
public:
    FormPwrColor() : StandInForm("FormPwrColor", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormPwrColor(); }
};
