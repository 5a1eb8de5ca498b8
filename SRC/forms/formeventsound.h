#pragma once

// The sounds on event screen.

#include "gui/standinform.h"

// STAND-IN (sound): FormEventSound records its opening, shows its name and closes on F5 or
// Esc answering 0; no sound is edited
class FormEventSound : public StandInForm {
public:
    FormEventSound() : StandInForm("FormEventSound", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormEventSound(); }
};
