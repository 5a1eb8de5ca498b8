#pragma once

// The sound volume screen.

#include "gui/standinform.h"

// STAND-IN (sound): FormSoundVolume records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormSoundVolume : public StandInForm {
public:
    FormSoundVolume() : StandInForm("FormSoundVolume", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormSoundVolume(); }
};
