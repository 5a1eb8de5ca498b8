#pragma once

// The device explorer: the devices on the radio link.

#include "gui/standinform.h"

// STAND-IN (device layer): FormDevices records its opening, shows its name and closes on F5 or
// Esc answering 0; no device is listed
class FormDevices : public StandInForm {
public:
    FormDevices() : StandInForm("FormDevices", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormDevices(); }
};
