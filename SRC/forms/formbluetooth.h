#pragma once

// The Bluetooth settings screen.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormBluetooth records its opening, shows its name and
// closes on F5 or Esc answering 0; nothing is paired
class FormBluetooth : public StandInForm {
public:
    FormBluetooth() : StandInForm("FormBluetooth", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormBluetooth(); }
};
