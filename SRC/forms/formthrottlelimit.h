#pragma once

// The helicopter throttle limit screen.

#include "gui/standinform.h"

// STAND-IN (fine-tuning forms): FormThrottleLimit records its opening, shows its name and closes on F5 or
// Esc answering 0; nothing is edited
class FormThrottleLimit : public StandInForm {
public:
    FormThrottleLimit() : StandInForm("FormThrottleLimit", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormThrottleLimit(); }
};
