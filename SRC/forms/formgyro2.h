#pragma once

// The gyro settings screen.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormGyro2 records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormGyro2 : public StandInForm {
public:
    FormGyro2() : StandInForm("FormGyro2", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormGyro2(); }
};
