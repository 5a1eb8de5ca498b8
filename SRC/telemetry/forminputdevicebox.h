#pragma once

// The device-command list: assigns one of the commands of the devices on the link.

#include "gui/standinform.h"

struct Command;

// STAND-IN (device layer): FormInputDevicebox shows its name and closes on F5 or Esc answering 0;
// the command stays as it was
class FormInputDevicebox : public StandInForm {
public:
    explicit FormInputDevicebox(Command* command)
        : StandInForm("FormInputDevicebox", command ? 1 : 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }
};
