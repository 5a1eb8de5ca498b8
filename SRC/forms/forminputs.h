#pragma once

// The inputs view with the calibration of the controls.

#include "standinform.h"

// STAND-IN (main screen, menus and system forms): FormInputs records its opening and closes on its first tick
class FormInputs : public StandInForm {
public:
    inline static long answer = 0;  // what the placeholder answers

    FormInputs() : StandInForm("FormInputs", 0, answer) {}
};
