#pragma once

// The sound of proportional controls screen.

#include "gui/standinform.h"

// STAND-IN (sound): FormSoundOfControl records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormSoundOfControl : public StandInForm {
public:
    FormSoundOfControl() : StandInForm("FormSoundOfControl", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormSoundOfControl(); }
};
