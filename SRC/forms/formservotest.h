#pragma once

// The servo and range test screen.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormServoTest records its opening, shows its name and
// closes on F5 or Esc answering 0; no test runs
class FormServoTest : public StandInForm {
public:
    FormServoTest() : StandInForm("FormServoTest", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormServoTest(); }
};
