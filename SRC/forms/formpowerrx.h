#pragma once

// Confirmation of the receiver power switch command; a non-zero answer means yes.

#include "standinform.h"

// STAND-IN (main screen, menus and system forms): FormPowerRx records its opening (argument turnOn) and closes on its first tick answering FormPowerRx::answer (0 = no)
class FormPowerRx : public StandInForm {
public:
    inline static long answer = 0;  // what the placeholder answers

    FormPowerRx(bool turnOn, bool) : StandInForm("FormPowerRx", turnOn ? 1 : 0, answer) {}
};
