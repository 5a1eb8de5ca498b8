#pragma once

// The USB connection screen.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormUsb records its opening, shows its name and closes on
// F5 or Esc answering 0; no connection is offered
class FormUsb : public StandInForm {
public:
    FormUsb() : StandInForm("FormUsb", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormUsb(); }
};
