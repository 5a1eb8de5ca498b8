#pragma once

// The timers screen.

#include "gui/standinform.h"

// STAND-IN (model set-up forms): FormTimers records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormTimers : public StandInForm {
public:
    FormTimers() : StandInForm("FormTimers", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormTimers(); }
};
