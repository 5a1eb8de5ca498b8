#pragma once

// The voice output screen.

#include "gui/standinform.h"

// STAND-IN (sound): FormVoiceOutput records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormVoiceOutput : public StandInForm {
public:
    FormVoiceOutput() : StandInForm("FormVoiceOutput", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormVoiceOutput(); }
};
