#pragma once

// The servo set-up options screen, opened from "Servo Setup" while a balance point is selected.

#include "forms/formservoparams.h"
#include "gui/standinform.h"

// STAND-IN (model set-up forms): FormServoParamsEdit records its opening (argument: the servo shown),
// shows its name and closes on F5 or Esc answering 0; nothing is edited
class FormServoParamsEdit : public StandInForm {
public:
    explicit FormServoParamsEdit(FormServoParams* owner)
        : StandInForm("FormServoParamsEdit", owner ? owner->shownServo() : -1,
                      {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }
};
