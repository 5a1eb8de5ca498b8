#pragma once

// The power-switch (Rellix) settings screen.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormPowerSwitchSetting records its opening, shows its name
// and closes on F5 or Esc answering 0; nothing is edited
class FormPowerSwitchSetting : public StandInForm {
public:
    FormPowerSwitchSetting()
        : StandInForm("FormPowerSwitchSetting", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormPowerSwitchSetting(); }
};
