#pragma once

// The system configuration screen.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormConfig shows its name and closes on F5 or Esc,
// answering 0; nothing is edited or saved
class FormConfig : public StandInForm {
public:
    FormConfig() : StandInForm("FormConfig", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormConfig(); }
};
