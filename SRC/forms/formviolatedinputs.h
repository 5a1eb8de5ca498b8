#pragma once

// The warning listing controls whose type stored in the model differs from the transmitter's.

#include "standinform.h"

// STAND-IN (main screen, menus and system forms): FormViolatedInputs records its opening and closes on its first tick
class FormViolatedInputs : public StandInForm {
public:
    inline static long answer = 0;  // what the placeholder answers

    FormViolatedInputs() : StandInForm("FormViolatedInputs", 0, answer) {}
};
