#pragma once

// The model-lock passphrase screen.

#include "standinform.h"

// STAND-IN (main screen, menus and system forms): FormPassword records its opening and closes on its first tick
class FormPassword : public StandInForm {
public:
    inline static long answer = 0;  // what the placeholder answers

    explicit FormPassword(bool) : StandInForm("FormPassword", 0, answer) {}
};
