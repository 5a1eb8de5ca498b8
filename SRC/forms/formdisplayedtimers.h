#pragma once

// The displayed telemetry screen: the main screen's tiles.

#include "gui/standinform.h"

// STAND-IN (model set-up forms): FormDisplayedTimers records its opening, shows its name and closes on F5 or
// Esc answering 0; no tile is edited
class FormDisplayedTimers : public StandInForm {
public:
    FormDisplayedTimers() : StandInForm("FormDisplayedTimers", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}})
    {
    }

    static Form* instance(void*) { return new FormDisplayedTimers(); }
};
