#pragma once

// The power-on screen: its answer 0 switches the transmitter off, 1 goes on, 2 goes on to the model selection.

#include "standinform.h"

// STAND-IN (main screen, menus and system forms): FormStartup records its opening and closes on its first tick answering FormStartup::answer (1 = go on)
class FormStartup : public StandInForm {
public:
    inline static long answer = 1;  // what the placeholder answers

    FormStartup() : StandInForm("FormStartup", 0, answer) {}
};
