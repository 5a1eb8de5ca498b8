#pragma once

// The system configuration screen.

#include "standinform.h"

// STAND-IN (main screen, menus and system forms): FormConfig records its opening and closes on its first tick
class FormConfig : public StandInForm {
public:
    inline static long answer = 0;  // what the placeholder answers

    FormConfig() : StandInForm("FormConfig", 0, answer) {}
};
