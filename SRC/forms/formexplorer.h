#pragma once

// The file browser.

#include "gui/standinform.h"

// STAND-IN (device layer): FormExplorer records its opening, shows its name and closes on F5 or
// Esc answering 0; no folder is listed
class FormExplorer : public StandInForm {
public:
    FormExplorer() : StandInForm("FormExplorer", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormExplorer(); }
};
