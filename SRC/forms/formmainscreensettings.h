#pragma once

// The main screen settings: page-change switches and the top-bar item.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormMainScreenSettings records its opening, shows its name
// and closes on F5 or Esc answering 0; nothing is edited
class FormMainScreenSettings : public StandInForm {
public:
    FormMainScreenSettings()
        : StandInForm("FormMainScreenSettings", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormMainScreenSettings(); }
};
