#pragma once

// The system sounds screen.

#include "gui/standinform.h"

// STAND-IN (sound): FormSystemSound records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormSystemSound : public StandInForm {
public:
    FormSystemSound() : StandInForm("FormSystemSound", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormSystemSound(); }
};
