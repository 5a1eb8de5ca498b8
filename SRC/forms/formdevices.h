#pragma once

// The device explorer: the devices on the radio link.

#include "gui/formmanager.h"
#include "gui/standinform.h"
#include "telemetry/forminputdevicebox.h"

// STAND-IN (device layer): FormDevices records its opening, shows its name and closes on F5 or
// Esc answering 0; no device is listed; F4 opens the model's command overview
class FormDevices : public StandInForm {
public:
    FormDevices() : StandInForm("FormDevices", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    bool buttonClicked(ButtonCode code, int repeat) override
    {
        if (code == KEY_4) {
            FormManager::instance()->addForm(new FormInputDevicebox(nullptr), true);
            return true;
        }
        return StandInForm::buttonClicked(code, repeat);
    }

    static Form* instance(void*) { return new FormDevices(); }
};
