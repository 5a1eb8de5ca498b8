#pragma once

// Confirmation of the receiver power switch command; a non-zero answer means yes.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormPowerRx records its opening (argument turnOn), shows
// its name and closes on F5 (answer 1) or F1 and Esc (answer 0); it sends no command and never closes by
// itself
class FormPowerRx : public StandInForm {
public:
    FormPowerRx(bool turnOn, bool)
        : StandInForm("FormPowerRx", turnOn ? 1 : 0,
                      {{KEY_5, 1, "Yes"}, {KEY_1, 0, "No"}, {KEY_ESC, 0, nullptr}})
    {
    }
};
