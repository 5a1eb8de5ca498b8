#pragma once

// The accelerometer settings screen, opened from the menu through its factory.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormAccelerometer, whose factory instance(context) makes a
// screen that records its opening and closes on its first tick
class FormAccelerometer : public StandInForm {
public:
    FormAccelerometer() : StandInForm("FormAccelerometer", 0, 0) {}

    static Form* instance(void*) { return new FormAccelerometer(); }
};
