#pragma once

// The receiver output monitor.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormReceiverOutput records its opening, shows its name and
// closes on F5 or Esc answering 0; no output is shown
class FormReceiverOutput : public StandInForm {
public:
    FormReceiverOutput() : StandInForm("FormReceiverOutput", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormReceiverOutput(); }
};
