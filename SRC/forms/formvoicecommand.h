#pragma once

// The voice commands screen.

#include "gui/standinform.h"

// STAND-IN (sound): FormVoiceCommand records its opening, shows its name and closes on F5 or
// Esc answering 0; no command is learnt
class FormVoiceCommand : public StandInForm {
public:
    FormVoiceCommand() : StandInForm("FormVoiceCommand", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormVoiceCommand(); }
};
