#pragma once

// The sequencer screen.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormSequencer records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormSequencer : public StandInForm {
public:
    FormSequencer() : StandInForm("FormSequencer", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormSequencer(); }
};
