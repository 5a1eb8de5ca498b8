#pragma once

// The trim pop-up of the main screen.

#include "gui/standinform.h"

class Model;

// STAND-IN (main screen, menus and system forms): FormTrim records its opening (argument: model), shows its
// name and closes on F5 or Esc answering 0; no trim is shown
class FormTrim : public StandInForm {
public:
    explicit FormTrim(Model* model)
        : StandInForm("FormTrim", model ? 1 : 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormTrim(nullptr); }
};
