#pragma once

// The transmitter information screen.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormInfo records its opening, shows its name and closes on
// F5 or Esc answering 0; no figure is shown
class FormInfo : public StandInForm {
public:
    FormInfo() : StandInForm("FormInfo", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormInfo(); }
};
