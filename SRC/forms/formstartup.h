#pragma once

// The power-on screen: its answer 0 switches the transmitter off, 1 goes on, 2 goes on to the model
// selection.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormStartup shows its name and waits: F5 answers 1 (go on),
// F3 2 (go on to the model selection), Esc 0 (switch off); no countdown, the held keys are not masked
class FormStartup : public StandInForm {
public:
    FormStartup()
        : StandInForm("FormStartup", 0, {{KEY_5, 1, "Go on"}, {KEY_3, 2, "Models"}, {KEY_ESC, 0, nullptr}})
    {
    }
};
