#pragma once

// The diagnostics page, reached from the quick settings while the configuration's debug setting is
// on.

#include "gui/standinform.h"

// STAND-IN (main screen, menus and system forms): FormDebugConfig::instance makes a form that records its
// opening, shows its name and closes on F5 or Esc answering 0; no figures are shown
class FormDebugConfig : public StandInForm {
public:
    FormDebugConfig() : StandInForm("FormDebugConfig", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}
    static Form* instance(void*) { return new FormDebugConfig(); }
};
