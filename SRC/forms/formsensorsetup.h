#pragma once

// The sensors and logging set-up screen.

#include "gui/standinform.h"

// STAND-IN (model set-up forms): FormSensorSetup records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormSensorSetup : public StandInForm {
public:
    FormSensorSetup() : StandInForm("FormSensorSetup", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormSensorSetup(); }
};
